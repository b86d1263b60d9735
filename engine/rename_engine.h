#pragma once
// The rename process: the Go sequence, the temp file, the rename step with its undo file,
// and each operation of the table run through the per-name loop.
#include "controls.h"
#include "history.h"
#include "new_name_check.h"
#include "operations.h"
#include "plan_runner.h"
#include "session.h"
#include "temp_file.h"
#include "undo_log.h"
#include "messages.h"
#include "working_files.h"

#include "platform/dir_search.h"
#include "platform/entry_identity.h"
#include "platform/file_ops.h"
#include "platform/message_box.h"
#include "platform/progress.h"
#include "platform/run_lock.h"
#include "volume_rules.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace nimbrel {

class DirectorySnapshot;

// How old the second reading of the directory may be at a rename (see ListingAhead): a
// chunk read at full speed is renamed within a few milliseconds; in a slower run each file
// is looked at alone.
inline constexpr std::chrono::milliseconds kListingAheadAge{10};

// What one rename process came to, for the box at its end.
struct RunSummary {
    std::size_t listed = 0;
    std::size_t left_out = 0;  // matched, but a line break in the name
    LoopCounts counts;
};
// "12 345 files renamed, 3 failed, 2 unchanged", "stopped after 12 345 of 100 000 files";
// the files left out for a line break in their name after a "; ".
std::string summary_line(const RunSummary& summary);

class RenameEngine : public WatchedWork {
public:
    RenameEngine(Controls& controls, MessageBoxes& boxes, Session& session, const WorkingFiles& files);
    // Rename steps given outside the Go sequence end here: the undo files set aside are put
    // back when no name changed.
    ~RenameEngine();
    RenameEngine(const RenameEngine&) = delete;
    RenameEngine& operator=(const RenameEngine&) = delete;

    // The Go sequence of one page's "Go !" (button click or timer tick). Never runs
    // inside itself, nor beside another process's rename process: the lock of the working
    // files is held from before the checks until the new undo file is closed (an automated
    // run waits for it; an interactive one says so and changes nothing). The old undo files
    // are set aside by the first rename step and deleted by the first rename that changes a
    // name; a process that changes none, however it ends, puts them back in place of its own.
    // So a process stopped by its checks, the same run given twice or a run whose every new
    // name is taken keep the last way back. Without an old undo file the process's own stays
    // as it is, whatever it changed.
    // A ConversionError from a field leaves it (after the undo file is closed) for the
    // caller's error display. In an automated run it asks for the end with
    // session.end_process(1) once the undo file is closed, without the done box. A stop
    // signal ends the run after the name in hand: the undo file closed, the temp file
    // deleted, the lock released, one line told, and the end asked for with 128 + the
    // signal's number, in the window too.
    void go(Operation operation);
    bool running() const { return running_; }
    // Where each process that changed a name is kept once it ended (null: nowhere).
    const History* history = nullptr;
    const RunSummary& last_run() const { return summary_; }

    // The rename process of `operation` within the Go sequence: its start checks, the temp
    // file, the per-name loop. Finished when every name of the temp file was handled.
    LoopEnd run(Operation operation);

    // Rename step: Renamed (the pair recorded, the file renamed), NotRenamed (this file
    // alone failed, its box shown), NoUndoFile (the undo file cannot be created: nothing
    // renamed), Stopped (the undo file cannot be written, or the failure will hit every
    // remaining file: one box, and the process ends). In a rename process a file that is
    // gone while its directory stays gets no box of its own: one box at the end of the
    // process speaks for all of them (a directory being deleted would give thousands).
    // `expected`: what the file under the old name was when it was listed or planned; one
    // that changed since (another file, a directory or a link in its place, other contents
    // than its values were read from) is not renamed, and one box per cause at the end of
    // the process speaks for all of them.
    enum class GoneFiles { SayAtOnce, SayAtTheEnd };
    StepResult rename_and_log(const std::string& old_name, const std::string& new_name,
                              GoneFiles gone = GoneFiles::SayAtOnce, const ExpectedEntry* expected = nullptr);
    // What a file listed with `inode` (a link or a regular file) and read as `read` is
    // expected to be at its rename.
    ExpectedEntry listed_entry(std::uint64_t inode, bool link, const ContentStamp& read) const;
    // The next rename step creates a new undo file.
    void start_undo_file() { first_rename = true; }

private:
    // The next read opens the temp file, the next rename step creates a new undo file.
    void arm();
    // The per-name loop over the armed temp file with the real step. The temp file's
    // reading stream is closed on every way out, an exception included.
    LoopEnd real_loop(const OperationDefinition& operation, Planner& planner, const DirectorySnapshot& directory);
    bool take_lock(RunLock& lock);
    // Opens the current directory as the one every rename of the process goes through
    // (false, with its box, when it cannot be opened).
    bool open_directory();
    int here() const { return directory_.is_open() ? directory_.fd() : kCurrentDirectory; }
    // The one box for the files that were gone when their turn came (the stop box when the
    // directory has gone with them), and one for each cause of files that changed.
    void report_gone_files();
    // One box per reason for the names the volume would refuse.
    void report_refused_names();
    // Closes the undo file; where no name changed, the last process's undo files (set
    // aside) take its place, and no failure of the undo file is told.
    void close_undo_file();
    std::string stop_text(const std::string& cause) const;
    // The process just ended, its undo file closed, as the history's newest entry, where it
    // changed a name; a failure is told, the process's own undo files stay as they are.
    void keep_in_history(Operation operation);
    // What is under `name` now: from the second reading of the directory where it serves,
    // else looked at.
    EntryLook entry_now(const std::string& name, const ExpectedEntry* expected);
    // Across folders: makes the folders of `folder` (the new name's) that are not there, each
    // recorded in the undo file before it is made; Renamed when all are there.
    StepResult make_folders(const std::string& old_name, std::string_view folder);
    // A folder that cannot be reached or made, or a move to another volume: one box a folder.
    void tell_folder_failure(const std::string& old_name, std::string_view folder, const Status& why);
    void forget_process_snapshot();
    // The rename step itself (rename_and_log notes where it stops the process).
    StepResult rename_step(const std::string& old_name, const std::string& new_name, GoneFiles gone,
                           const ExpectedEntry* expected);

    Controls& controls_;
    MessageBoxes& boxes_;
    Session& session_;
    const WorkingFiles& files_;
    TempFile temp_file_;
    UndoLog undo_log_;
    bool first_rename = false;  // cleared by the rename step that creates the undo file
    bool set_aside_ = false;    // the last process's undo files wait until a name changes
    bool kept_last_way_back_ = false;  // the process ended without a changed name, set aside
    bool step_stopped_ = false;        // the rename step stopped the process
    bool name_changed_ = false;        // a rename of this process changed a name
    DirectoryHandle directory_;  // from the process's start to its end
    NameLimits limits_;          // of its volume
    bool in_process_ = false;    // run() opened directory_
    bool identities_ = false;    // the directory's volume keeps inode numbers
    ListingAhead* listing_ahead_ = nullptr;  // while run() renames in the listed order
    std::uint64_t device_ = 0;   // of the directory's volume
    RunSummary summary_;
    std::size_t renamed_ = 0;  // by the rename step since the last arming
    std::size_t gone_files_ = 0;  // not renamed since the last arming: gone, the directory not
    std::string first_gone_file_;
    // Files not renamed since the last arming because they changed: the first of each cause
    // and the second lines of their boxes.
    std::vector<std::string> first_changed_;
    ToldOnce changed_;
    bool changed_seen_[2] = {false, false};  // since listed, since read
    VolumeRefusals refused_;    // names the volume would refuse, told at the end
    bool running_ = false;
    // A process across folders: its names may be paths; from_folders_: its files come from
    // folders below the directory.
    bool across_folders_ = false;
    bool names_in_own_folder_ = false;  // new names may not leave the file's folder
    bool from_folders_ = false;
    const DirectorySnapshot* snapshot_ = nullptr;  // the process's, while it runs
    std::unordered_set<std::string> folders_there_;  // folders known to be there
    std::unordered_set<std::string> folders_told_;   // folders whose failure was told
};

} // namespace nimbrel
