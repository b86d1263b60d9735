#pragma once
#include <string>

namespace nimbrel {

inline constexpr const char* kTempFileName = "rename.tmp";
inline constexpr const char* kUndoFileName = "rename_undo.tmp";
inline constexpr const char* kAcdcUndoFileName = "rename_acdc_undo.tmp";

// Full paths of the three working files in the private temporary folder.
struct WorkingFiles {
    std::string undo_file_path;
    std::string acdc_undo_file_path;
    std::string temp_file_path;

    // `folder` ends with '/'.
    static WorkingFiles in_folder(const std::string& folder)
    {
        return {folder + kUndoFileName, folder + kAcdcUndoFileName, folder + kTempFileName};
    }
    bool formed() const { return !temp_file_path.empty(); }
    // Undo file, ACDC undo file, temp file, in this order; failures pass unreported.
    void delete_all() const;
};

} // namespace nimbrel
