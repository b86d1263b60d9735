#pragma once
// "Undo last rename process" and "Convert ACDC description".
#include "engine/controls.h"
#include "engine/history.h"
#include "engine/working_files.h"
#include "platform/entry_identity.h"
#include "platform/file_ops.h"
#include "platform/message_box.h"
#include "platform/progress.h"
#include "platform/text_stream.h"

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace nimbrel {

inline constexpr const char* kDescriptionFileName = "descript.ion";

// How a command, or a step of one, ended: Done; Failed (its box has been shown); Stopped
// part way by the user or a stop signal.
enum class [[nodiscard]] Outcome { Done, Failed, Stopped };

// Copy of one file to another, byte for byte, saved atomically: the destination is replaced
// whole or stays as it was. For each end `Links` says whether a symbolic link there is
// followed (the user's description file) or refused (a working file).
// Failed: not copied, its error box has been shown.
Outcome copy_file(MessageBoxes& boxes, const std::string& source, Links source_links, const std::string& destination,
                  Links destination_links);
// The two halves of copy_file, each showing its error box when it fails.
bool read_copy_source(MessageBoxes& boxes, const std::string& source, Links links, std::string& bytes);
bool write_copy(MessageBoxes& boxes, std::string_view bytes, const std::string& destination, Links links);

class RunLock;
class UndoJournal;

// What one undo came to, for the box at its end.
struct UndoSummary {
    bool loaded = false;  // the undo file was read
    std::size_t pairs = 0;
    std::size_t renamed_back = 0;
    std::size_t failed = 0;
    std::size_t already_back = 0;  // had their old names when the undo came to them
    std::size_t unchanged = 0;     // pairs of one name twice: nothing to rename back
    std::size_t kept = 0;          // pairs not undone, kept in the undo file for the next undo
    std::size_t folders_removed = 0;  // folders the process made, removed once empty
    std::size_t folders_left = 0;     // such folders not empty: they stay
    std::string first_folder_left;
    bool stopped_by_user = false;
    bool descriptions_put_back = false;  // the description file got the copy's bytes again
};
// "12 files renamed back, 1 failed; the undo file keeps the pair not undone, ...".
std::string undo_summary_line(const UndoSummary& summary);

// What the undo does with one pair of the undo file.
enum class PairTask {
    RenameBack,  // its file is under the new name (or, without its identity, may be)
    Unchanged,   // one name twice: the rename changed nothing
    Refused,     // a name no file can have (empty, "." or "..", a '/'): no rename made it
    Back,        // its file has its old name: renamed back by an undo that was killed, or never renamed
    Changed,     // neither name holds its file: it is gone, or another file took its new name
    RemoveFolder,  // a folder the process made, there: removed where it is empty
};

// What one description conversion came to.
struct ConversionSummary {
    bool saved = false;
    std::size_t changed = 0;  // lines of renamed files
    bool stopped_by_user = false;
};
// "3 descriptions changed", "stopped before the end, the description file is unchanged".
std::string conversion_summary_line(const ConversionSummary& summary);

// Which rename process an undo gives back.
enum class UndoSource {
    LastProcess,    // the one of the working files ("Undo last rename process")
    NewestProcess,  // the one of the working files where they hold an undo file, else the
                    // newest entry of the history (nimbrel --undo, given again, walks back)
    NewestEntry,    // the newest entry of the history (Extra > History)
};

class UndoCommands : public WatchedWork {
public:
    UndoCommands(Controls& controls, MessageBoxes& boxes, const WorkingFiles& files);

    // Menu handlers: the action, then the done box, then the file list read again. Each
    // holds the lock of the working files while it works; when another process holds it,
    // they say so and change nothing. A PlatformError (a directory that cannot be entered)
    // leaves them for the caller's error display, without the done box.
    // An undo through the working files also changes the history's entry of the same
    // process (it goes, or keeps the same pairs), and an undo of an entry through its own
    // copies leaves the working files alone (they hold another process): no process is
    // undone twice.
    void undo_click() { undo_from(UndoSource::LastProcess); }
    void undo_from(UndoSource source);
    void convert_click();
    // Where each process is kept (null: no history; the undo then works as before it).
    const History* history = nullptr;
    // A stop signal ends an undo or a conversion after the file in hand: the lock released,
    // one line told instead of the done box, then the end asked for with 128 + the signal's
    // number (null: the caller ends the process, see exit_code_after_signals).
    std::function<void(const std::string& text)> tell = [](const std::string& text) {
        std::fprintf(stderr, "nimbrel: %s\n", text.c_str());
    };
    std::function<void(int code)> end_process;
    // Nobody answers (a run from a terminal): the undo puts the description copy back without
    // asking and says so on its done line; with nothing to undo it says so once, without the
    // done box.
    bool unattended = false;

    // Done when the undo ran to its end.
    Outcome undo_last_rename();
    const UndoSummary& last_undo() const { return summary_; }
    // Done when the description file was saved.
    Outcome convert_descriptions();

    // What a rename process that was killed kept aside is settled as the undo settles it
    // (with the lock, briefly); while another process holds the lock nothing changes.
    void settle_working_files();

    // Undo tables, filled by load_undo_file (false: its box has been shown). Freeing them
    // closes the recorded directory's handle.
    Outcome load_undo_file();
    void free_undo_tables();
    std::string undo_directory;
    bool across_folders = false;  // the undo file's names are paths beneath undo_directory
    std::string undo_head;        // the undo file's lines before its pairs
    int undo_count = 0;
    std::vector<std::string> old_names;
    std::vector<std::string> new_names;
    std::vector<EntryIdentity> identities;  // of each pair's file, or none (see undo_pairs.h)

    // What the undo would do now with each pair, last pair first (its index beside), in the
    // recorded directory, opened and checked (false, with its box, where it cannot be): the
    // undo's listing. The undo tables stay loaded.
    bool plan_undo(std::vector<std::pair<int, PairTask>>& tasks, UndoSource source = UndoSource::LastProcess);

    // Description table: the lines of the description file as read, each with its line end
    // (a last one may have none, the first one keeps a UTF-8 byte-order mark); joined, they
    // are the file's bytes, so every line that is not rewritten is saved as it was.
    // load_descriptions fills it (n = its size); Failed with its box.
    Outcome load_descriptions();
    // The lines of renamed files as "NEWNAME" DESCRIPTION with CR LF, `rewritten` counting
    // them; Stopped part way (the lines are then not to be saved).
    Outcome rewrite_descriptions(int n, std::size_t& rewritten);
    // Failed, with its box, when the file could not be saved whole.
    Outcome save_descriptions(int n);
    void free_descriptions(int n);
    std::vector<std::string> description_lines;

private:
    // Opens the recorded directory once (the handle every rename of the undo goes through)
    // and makes it the current one. False, with its box, when its path named another
    // directory. On failure the undo tables are released; an error entering it passes on.
    bool enter_undo_directory();
    bool take_lock(RunLock& lock);
    // How the history's entry stands to the undo of a source.
    enum class EntryTie {
        None,      // no entry of the process undone
        Same,      // the entry keeps the process of the working files undone
        Own,       // the entry's own copies are undone
        Nothing,   // the source holds nothing to undo
    };
    // Points undo_files_ at the files an undo of `source` works on, the history's lock and
    // entries read (the lock kept in `history_lock_` until release_history()).
    EntryTie choose_undo_files(UndoSource source);
    void release_history();
    // After the undo: the entry of `tie_` follows it (once); a failure has its box.
    void follow_in_history();
    // The description file's bytes, refused (with a box) when it cannot be read or changed.
    Outcome read_descriptions(std::string& bytes);
    Outcome split_descriptions(std::string_view bytes);
    // What the undo does with pair `i`, by the journal of an undo that was killed and where
    // the pair's file is; `new_name_taken` for Changed: another file has the new name.
    // `listed`: the inode under each pair's new name as the directory listed it when the undo
    // began, where no rename of this undo has touched the name since; a pair whose file is
    // there by its identity needs no look of its own.
    PairTask task_of(int i, const UndoJournal& journal, bool& new_name_taken,
                     const std::unordered_map<std::string_view, std::uint64_t>* listed = nullptr) const;
    // Rewrites the undo file (and the identities file) with the pairs marked in `keep`, the
    // pairs not undone, and deletes the journal; the count kept.
    std::size_t keep_pairs(const std::vector<char>& keep);

    Controls& controls_;
    MessageBoxes& boxes_;
    const WorkingFiles& files_;
    // The files the undo works on: the working files, or an entry's copies of them.
    const WorkingFiles* undo_files_ = &files_;
    UndoSummary summary_;
    ConversionSummary conversion_;
    DirectoryHandle directory_;  // the recorded directory, while the undo tables live
    std::uint64_t directory_device_ = 0;
    std::optional<History::Lock> history_lock_;
    HistoryEntry entry_;          // the history's entry chosen
    EntryTie tie_ = EntryTie::None;  // how it stands to the undo at work
    WorkingFiles entry_files_;    // its copies, where the undo works on them
};

} // namespace nimbrel
