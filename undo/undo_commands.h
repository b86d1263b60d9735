#pragma once
// "Undo last rename process" and "Convert ACDC description".
#include "engine/controls.h"
#include "engine/working_files.h"
#include "platform/message_box.h"
#include "platform/progress.h"
#include "platform/text_stream.h"

#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

inline constexpr const char* kDescriptionFileName = "descript.ion";

// Copy of one file to another, byte for byte, saved atomically: the destination is replaced
// whole or stays as it was. For each end `Links` says whether a symbolic link there is
// followed (the user's description file) or refused (a working file).
// 1 copied; 0 not, its error box has been shown.
int copy_file(MessageBoxes& boxes, const std::string& source, Links source_links, const std::string& destination,
              Links destination_links);
// The two halves of copy_file, each showing its error box when it fails.
bool read_copy_source(MessageBoxes& boxes, const std::string& source, Links links, std::string& bytes);
bool write_copy(MessageBoxes& boxes, std::string_view bytes, const std::string& destination, Links links);

class RunLock;

// What one undo came to, for the box at its end.
struct UndoSummary {
    bool loaded = false;  // the undo file was read
    std::size_t renamed_back = 0;
    std::size_t failed = 0;
    std::size_t already_back = 0;  // had their old names when the undo came to them
    bool stopped_by_user = false;
};
// "12 files renamed back, 1 failed".
std::string undo_summary_line(const UndoSummary& summary);

// What one description conversion came to.
struct ConversionSummary {
    bool saved = false;
    std::size_t changed = 0;  // lines of renamed files
    bool stopped_by_user = false;
};
// "3 descriptions changed", "stopped before the end, the description file is unchanged".
std::string conversion_summary_line(const ConversionSummary& summary);

class UndoCommands : public WatchedWork {
public:
    UndoCommands(Controls& controls, MessageBoxes& boxes, const WorkingFiles& files);

    // Menu handlers: the action, then the done box, then the file list read again. Each
    // holds the lock of the working files while it works; when another process holds it,
    // they say so and change nothing. A PlatformError (a directory that cannot be entered)
    // leaves them for the caller's error display, without the done box.
    void undo_click();
    void convert_click();

    // True when the undo ran to its end.
    bool undo_last_rename();
    const UndoSummary& last_undo() const { return summary_; }
    bool convert_descriptions();

    // Undo tables, filled by load_undo_file (false: its box has been shown).
    bool load_undo_file();
    void free_undo_tables();
    std::string undo_directory;
    int undo_count = 0;
    std::vector<std::string> old_names;
    std::vector<std::string> new_names;

    // Description table: the lines of the description file as read, each with its line end
    // (a last one may have none, the first one keeps a UTF-8 byte-order mark); joined, they
    // are the file's bytes, so every line that is not rewritten is saved as it was.
    int load_descriptions();
    // The lines of renamed files as "NEWNAME" DESCRIPTION with CR LF; the number rewritten,
    // -1 when stopped part way (the lines are then not to be saved).
    int rewrite_descriptions(int n);
    int save_descriptions(int n);
    void free_descriptions(int n);
    std::vector<std::string> description_lines;

private:
    // Makes the recorded directory the current one. False, with its box, when its path
    // now names another directory. On failure the undo tables are released; an error
    // entering it passes on.
    bool enter_undo_directory();
    bool take_lock(RunLock& lock);

    Controls& controls_;
    MessageBoxes& boxes_;
    const WorkingFiles& files_;
    UndoSummary summary_;
    ConversionSummary conversion_;
};

} // namespace nimbrel
