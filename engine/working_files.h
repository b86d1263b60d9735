#pragma once
#include "platform/status.h"

#include <string>

namespace nimbrel {

inline constexpr const char* kTempFileName = "rename.tmp";
inline constexpr const char* kUndoFileName = "rename_undo.tmp";
inline constexpr const char* kAcdcUndoFileName = "rename_acdc_undo.tmp";
inline constexpr const char* kDirectoryRecordName = "rename_undo.dir";
inline constexpr const char* kLockFileName = "rename.lock";

// Full paths of the working files in the private temporary folder.
struct WorkingFiles {
    std::string undo_file_path;
    std::string acdc_undo_file_path;
    std::string temp_file_path;
    std::string directory_record_path;  // the identity of the undo file's directory
    std::string lock_file_path;         // one rename process at a time

    // `folder` ends with '/'.
    static WorkingFiles in_folder(const std::string& folder)
    {
        return {folder + kUndoFileName, folder + kAcdcUndoFileName, folder + kTempFileName,
                folder + kDirectoryRecordName, folder + kLockFileName};
    }
    bool formed() const { return !temp_file_path.empty(); }
    // Undo file (with its directory record), ACDC undo file, temp file, in this order, while
    // this holds the lock of the working files; failures to delete pass unreported. While
    // another process holds the lock nothing is deleted (its files are its run's): the
    // refusal, with `holder` naming it (0 when unknown). The lock file stays: another
    // process may wait on it.
    Status delete_all(long& holder) const;
    // Whether delete_all would delete now: the same answer, nothing deleted.
    Status may_delete(long& holder) const;
    // The undo file, its directory record and the ACDC undo file: no undo after this. The
    // caller holds the lock.
    void delete_undo_files() const;
};

} // namespace nimbrel
