#pragma once
// "Undo last rename process" and "Convert ACDC description".
#include "engine/controls.h"
#include "engine/working_files.h"
#include "platform/message_box.h"

#include <string>
#include <vector>

namespace nimbrel {

inline constexpr const char* kDescriptionFileName = "descript.ion";

// Text copy of one file to another (CR dropped, data ended at 0x1A, LF written as CR LF).
// 1 copied, 0 a file could not be opened (its error box has been shown).
int copy_file(MessageBoxes& boxes, const std::string& source, const std::string& destination);

class UndoCommands {
public:
    UndoCommands(Controls& controls, MessageBoxes& boxes, const WorkingFiles& files);

    // Menu handlers: the action, then the done box, then the file list read again.
    // A PlatformError (a directory that cannot be entered) leaves them for the caller's
    // error display, without the done box.
    void undo_click();
    void convert_click();

    int undo_last_rename();
    bool convert_descriptions();

    // Undo tables, filled by load_undo_file.
    int load_undo_file();
    void free_undo_tables();
    std::string undo_directory;
    int undo_count = 0;
    std::vector<std::string> old_names;
    std::vector<std::string> new_names;

    // Description table.
    int load_descriptions();
    int rewrite_descriptions(int n);
    int save_descriptions(int n);
    void free_descriptions(int n);
    std::vector<std::string> description_lines;

private:
    // Makes the recorded directory the current one; on failure the undo tables are
    // released and the error passes on.
    void enter_undo_directory();

    Controls& controls_;
    MessageBoxes& boxes_;
    const WorkingFiles& files_;
};

} // namespace nimbrel
