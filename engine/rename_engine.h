#pragma once
// The rename process: the Go sequence, the temp file, the rename step with its undo file,
// and the four operations run through the per-name loop.
#include "controls.h"
#include "fields.h"
#include "name_rules.h"
#include "rename_loop.h"
#include "session.h"
#include "undo_log.h"
#include "working_files.h"

#include "platform/message_box.h"
#include "platform/progress.h"
#include "platform/run_lock.h"
#include "platform/text_stream.h"

#include <string>
#include <string_view>

namespace nimbrel {

// read_temp_line: the next name, no more names (the temp file has been closed and
// deleted), or the temp file could not be opened or read (its box has been shown).
enum class TempRead { Failed = 0, Name = 1, End = 2 };

// What one rename process came to, for the box at its end.
struct RunSummary {
    std::size_t listed = 0;
    LoopCounts counts;
};
// "12 345 files renamed, 3 failed", "stopped after 12 345 of 100 000 files".
std::string summary_line(const RunSummary& summary);

class RenameEngine : public WatchedWork {
public:
    RenameEngine(Controls& controls, MessageBoxes& boxes, Session& session, const WorkingFiles& files);

    // The Go sequence of one page's "Go !" (button click or timer tick). Never runs
    // inside itself, nor beside another process's rename process: the lock of the working
    // files is held from before the old undo file is deleted until the new one is closed
    // (an automated run waits for it; an interactive one says so and changes nothing).
    // A ConversionError from a field leaves it (after the undo file is closed) for the
    // caller's error display. In an automated run it asks for the end with
    // session.end_process(1) once the undo file is closed, without the done box.
    void go(Operation operation);
    bool running() const { return running_; }
    const RunSummary& last_run() const { return summary_; }

    // The operations: Finished when every name of the temp file was handled.
    LoopEnd run_exchange();
    LoopEnd run_delete();
    LoopEnd run_add();
    LoopEnd run_number();

    // Temp file. make_temp_file and sort_temp_file: false when the file could not be
    // written whole (their box has been shown); never a cut list of names.
    bool make_temp_file();
    TempRead read_temp_line(std::string& name);
    bool sort_temp_file();
    int file_count() const { return file_count_; }

    // Rename step: Renamed (the pair recorded, the file renamed), NotRenamed (this file
    // alone failed, its box shown), NoUndoFile (the undo file cannot be created: nothing
    // renamed), Stopped (the undo file cannot be written, or the failure will hit every
    // remaining file: one box, and the process ends). In a rename process a file that is
    // gone while its directory stays gets no box of its own: one box at the end of the
    // process speaks for all of them (a directory being deleted would give thousands).
    enum class GoneFiles { SayAtOnce, SayAtTheEnd };
    StepResult rename_and_log(const std::string& old_name, const std::string& new_name,
                              GoneFiles gone = GoneFiles::SayAtOnce);

    // Start flags, set by the caller, cleared by the callee that consumes them.
    bool first_read = false;
    bool first_rename = false;

private:
    // Sets first_read and first_rename: the next read opens the temp file, the next
    // rename step creates a new undo file.
    void arm();
    LoopEnd run(Operation operation);
    // The per-name loop over the armed temp file with the real step. The temp file's
    // reading stream is closed on every way out, an exception included.
    LoopEnd real_loop(NameRule& rule);
    bool take_lock(RunLock& lock);
    // Closes the temp file being written; false, with its box, when it is not whole.
    bool close_temp_file();
    // The one box for the files that were gone when their turn came (the stop box when the
    // directory has gone with them).
    void report_gone_files();
    void close_undo_file();
    std::string stop_text(const std::string& cause) const;

    Controls& controls_;
    MessageBoxes& boxes_;
    Session& session_;
    const WorkingFiles& files_;
    int file_count_ = 0;
    TextWriter temp_writer_;
    TextReader temp_reader_;
    UndoLog undo_log_;
    RunSummary summary_;
    std::size_t renamed_ = 0;  // by the rename step since the last arming
    std::size_t gone_files_ = 0;  // not renamed since the last arming: gone, the directory not
    std::string first_gone_file_;
    bool running_ = false;
};

} // namespace nimbrel
