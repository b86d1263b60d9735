#include "rename_engine.h"

#include "messages.h"

#include "platform/ascii.h"
#include "platform/dir_search.h"
#include "platform/file_ops.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace nimbrel {

namespace {

// The names of the armed temp file, one at a time.
class TempFileNames : public NameSource {
public:
    explicit TempFileNames(RenameEngine& engine) : engine_(engine) {}
    Next next(std::string& name) override
    {
        switch (engine_.read_temp_line(name)) {
        case TempRead::Name: return Next::Name;
        case TempRead::End: return Next::End;
        case TempRead::Failed: break;
        }
        return Next::Failed;
    }

private:
    RenameEngine& engine_;
};

// The real step: the rename step, and the boxes of the rules.
class RealStep : public NameStep {
public:
    RealStep(RenameEngine& engine, MessageBoxes& boxes) : engine_(engine), boxes_(boxes) {}
    StepResult rename(const std::string& old_name, const std::string& new_name) override
    {
        return engine_.rename_and_log(old_name, new_name, RenameEngine::GoneFiles::SayAtTheEnd);
    }
    StepResult rule_failed(const std::string& name, RuleFailure failure) override
    {
        if (failure == RuleFailure::NotEnoughDigits) {
            boxes_.error(kNotEnoughDigits);
            return StepResult::Stopped;
        }
        boxes_.error(kStartOutsideStem + name);
        return StepResult::NotRenamed;
    }

private:
    RenameEngine& engine_;
    MessageBoxes& boxes_;
};

} // namespace

std::string summary_line(const RunSummary& summary)
{
    const LoopCounts& counts = summary.counts;
    if (counts.stopped_by_user)
        return "stopped after " + grouped(counts.handled) + " of " + files_phrase(summary.listed) + ", " +
               grouped(counts.renamed) + " renamed";
    std::string line = files_phrase(counts.renamed) + " renamed";
    if (counts.failed > 0)
        line += ", " + grouped(counts.failed) + " failed";
    return line;
}

RenameEngine::RenameEngine(Controls& controls, MessageBoxes& boxes, Session& session, const WorkingFiles& files)
    : controls_(controls), boxes_(boxes), session_(session), files_(files)
{
}

// ---------------------------------------------------------------------------------------
// Go sequence and per-name loop

bool RenameEngine::take_lock(RunLock& lock)
{
    Status taken;
    if (session_.automated()) {
        taken = lock.take_waiting(
            files_.lock_file_path,
            [this](long holder) {
                session_.tell("waiting for the rename process of process " +
                              (holder > 0 ? std::to_string(holder) : std::string("(unknown)")) + " to end");
            },
            session_.while_waiting);
    } else {
        taken = lock.take(files_.lock_file_path);
    }
    if (taken)
        return true;
    boxes_.error(lock_refused(taken, lock.holder(), files_.lock_file_path));
    return false;
}

void RenameEngine::go(Operation operation)
{
    if (running_)
        return;
    running_ = true;
    struct Release {
        bool& flag;
        ~Release() { flag = false; }
    } release{running_};

    summary_ = {};
    RunLock lock;
    if (!take_lock(lock)) {
        if (session_.automated() && session_.end_process)
            session_.end_process(1);
        return;
    }
    files_.delete_undo_files();
    try {
        run(operation);
    } catch (...) {
        report_gone_files();
        close_undo_file();  // the pairs logged before the error are kept in full
        throw;
    }
    close_undo_file();
    lock.release();
    if (progress_)
        progress_->finished();

    if (session_.automated()) {
        // The program's top level ends the process once this handler has returned.
        if (session_.end_process)
            session_.end_process(1);
        return;
    }
    boxes_.done(summary_line(summary_));
    controls_.reread_file_list();
}

LoopEnd RenameEngine::run(Operation operation)
{
    if (operation == Operation::Exchange && controls_.text(control::text_exchange).empty()) {
        boxes_.error(kNothingToExchange);
        return LoopEnd::Stopped;
    }
    if (!make_temp_file())
        return LoopEnd::Stopped;
    if (operation == Operation::Number && !sort_temp_file())
        return LoopEnd::Stopped;
    arm();
    // Numbering reads its start number here, once for the whole process.
    const auto rule = make_rule(operation, controls_, file_count_);
    return real_loop(*rule);
}

void RenameEngine::close_undo_file()
{
    const Status closed = undo_log_.close();
    if (!closed)
        boxes_.error("Cannot write undofile !\n" + files_.undo_file_path + ": " + closed.reason() +
                     ". The undo file may not hold every rename of this process.");
}

void RenameEngine::arm()
{
    first_read = true;
    first_rename = true;
    renamed_ = 0;
    gone_files_ = 0;
}

LoopEnd RenameEngine::real_loop(NameRule& rule)
{
    struct CloseReader {
        TextReader& reader;
        ~CloseReader() { reader.close(); }
    } close_reader{temp_reader_};

    summary_.listed = static_cast<std::size_t>(file_count_);
    summary_.counts = {};
    TempFileNames names(*this);
    RealStep step(*this, boxes_);
    const LoopEnd end = run_names(names, rule, step, summary_.counts, progress_, summary_.listed);
    report_gone_files();
    return end;
}

void RenameEngine::report_gone_files()
{
    if (gone_files_ == 0)
        return;
    const std::size_t others = gone_files_ - 1;
    gone_files_ = 0;
    if (current_directory_gone())
        boxes_.error(cannot_rename(first_gone_file_) + "\n" + stop_text("the directory is gone"));
    else if (others == 0)
        boxes_.error(cannot_rename(first_gone_file_) + "\n" + reason_text(ENOENT));
    else
        boxes_.error(cannot_rename(first_gone_file_) + "\nthe file is gone, and " + files_phrase(others) +
                     " after it were gone too: another program deletes or moves the files of this directory");
}

// ---------------------------------------------------------------------------------------
// Temp file

bool RenameEngine::make_temp_file()
{
    if (const Status opened = temp_writer_.open(files_.temp_file_path); !opened) {
        boxes_.error(failure_text("Cannot create tempfile !", files_.temp_file_path, opened));
        return false;
    }
    const std::string pattern = controls_.text(control::suchmuster);
    if (utf8_length(pattern) > static_cast<std::size_t>(kNameChars)) {
        temp_writer_.close();
        boxes_.error(kPatternTooLong);
        return false;
    }
    file_count_ = 0;
    search_directory(pattern, [this](std::string_view name) {
        temp_writer_.write_line(name);
        ++file_count_;
    });
    return close_temp_file();
}

bool RenameEngine::close_temp_file()
{
    if (const Status written = temp_writer_.close(); !written) {
        // A cut list of names must never be renamed from.
        delete_file(files_.temp_file_path);
        boxes_.error("Cannot create tempfile !\n" + files_.temp_file_path + ": " + written.reason() +
                     ". No file was renamed.");
        return false;
    }
    return true;
}

TempRead RenameEngine::read_temp_line(std::string& name)
{
    if (first_read) {
        first_read = false;
        if (const Status opened = temp_reader_.open(files_.temp_file_path); !opened) {
            boxes_.error(failure_text("Cannot open tempfile !", files_.temp_file_path, opened));
            return TempRead::Failed;
        }
    }
    switch (temp_reader_.read_line(name)) {
    case ReadResult::Line:
        return TempRead::Name;
    case ReadResult::End:
        break;
    case ReadResult::Failed:
        boxes_.error("Cannot open tempfile !\n" + files_.temp_file_path + ": " + temp_reader_.status().reason());
        temp_reader_.close();
        return TempRead::Failed;
    }
    temp_reader_.close();
    delete_file(files_.temp_file_path);
    return TempRead::End;
}

bool RenameEngine::sort_temp_file()
{
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(std::max(file_count_, 0)));
    first_read = true;
    std::string name;
    while (static_cast<int>(names.size()) < file_count_) {
        const TempRead read = read_temp_line(name);
        if (read == TempRead::Failed)
            return false;
        if (read == TempRead::End)
            break;  // changed from outside since it was made: sort the names it still held
        names.push_back(name);
    }
    temp_reader_.close();

    // Byte-wise, each byte unsigned, a name before every longer name it begins.
    std::sort(names.begin(), names.end());

    if (const Status opened = temp_writer_.open(files_.temp_file_path); !opened) {
        boxes_.error(failure_text("Cannot create tempfile !", files_.temp_file_path, opened));
        return false;
    }
    for (const std::string& sorted : names)
        temp_writer_.write_line(sorted);
    return close_temp_file();
}

// ---------------------------------------------------------------------------------------
// Rename step

std::string RenameEngine::stop_text(const std::string& cause) const
{
    return cause + ": the rename process stops here, " + renamed_so_far(renamed_);
}

StepResult RenameEngine::rename_and_log(const std::string& old_name, const std::string& new_name, GoneFiles gone)
{
    if (first_rename) {
        first_rename = false;
        const std::string directory = controls_.directory();
        // A directory line broken in two would send the undo elsewhere: no undo file then.
        if (holds_line_break(directory)) {
            boxes_.error("Cannot open undofile !\nThe directory's path holds a line break, which the undo file "
                         "cannot carry. No file was renamed.");
            return StepResult::NoUndoFile;
        }
        Status created = undo_log_.create(files_.undo_file_path, directory);
        std::string failed_file = files_.undo_file_path;
        if (created) {
            created = write_directory_record(files_.directory_record_path, directory);
            failed_file = files_.directory_record_path;
        }
        if (!created) {
            undo_log_.close();
            delete_file(files_.undo_file_path);
            delete_file(files_.directory_record_path);
            boxes_.error(failure_text("Cannot open undofile !", failed_file, created, ". No file was renamed."));
            return StepResult::NoUndoFile;
        }
    }
    if (!undo_log_.is_open())
        return StepResult::NoUndoFile;  // never rename what cannot be recorded

    // A name holding a line break could not be read back from the undo file.
    if (holds_line_break(new_name)) {
        boxes_.error(cannot_rename(old_name) + "\n" + kLineBreakInNewName);
        return StepResult::NotRenamed;
    }
    // The pair is recorded before the rename and taken back when the rename fails, so no
    // rename is ever without its record.
    if (const Status recorded = undo_log_.record(old_name, new_name); !recorded) {
        boxes_.error("Cannot write undofile !\n" + files_.undo_file_path + ": " +
                     stop_text(recorded.reason()));
        return StepResult::Stopped;
    }
    Status moved = move_file(old_name, new_name);
    if (!moved) {
        // A pair that stayed would send the undo to rename whatever has the new name.
        if (const Status taken_back = undo_log_.take_back(); !taken_back) {
            boxes_.error("Cannot write undofile !\n" + files_.undo_file_path + ": " + stop_text(taken_back.reason()));
            return StepResult::Stopped;
        }
        if (hits_every_rename(moved)) {
            if (current_directory_gone())
                gone_files_ = 0;  // this box speaks for them too
            boxes_.error(cannot_rename(old_name) + "\n" + stop_text(moved.reason()));
            return StepResult::Stopped;
        }
        if (moved.error == ENOENT && gone == GoneFiles::SayAtTheEnd) {
            // Gone while the directory stays: another program deletes or moves files here,
            // often all of them (rm -r). One box at the end says so for every such file.
            if (gone_files_++ == 0)
                first_gone_file_ = old_name;
            return StepResult::NotRenamed;
        }
        boxes_.error(cannot_rename(old_name) + "\n" + moved.reason());
        return StepResult::NotRenamed;
    }
    if (const Status confirmed = undo_log_.confirm(); !confirmed) {
        boxes_.error("Cannot write undofile !\n" + files_.undo_file_path + ": " + stop_text(confirmed.reason()));
        return StepResult::Stopped;
    }
    ++renamed_;
    return StepResult::Renamed;
}

// ---------------------------------------------------------------------------------------
// Operations

LoopEnd RenameEngine::run_exchange() { return run(Operation::Exchange); }
LoopEnd RenameEngine::run_delete() { return run(Operation::Delete); }
LoopEnd RenameEngine::run_add() { return run(Operation::Add); }
LoopEnd RenameEngine::run_number() { return run(Operation::Number); }

} // namespace nimbrel
