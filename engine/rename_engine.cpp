#include "rename_engine.h"

#include "directory_snapshot.h"
#include "messages.h"

#include "platform/ascii.h"
#include "platform/beneath.h"
#include "platform/exit_codes.h"
#include "platform/file_ops.h"
#include "platform/stop_signals.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <optional>

namespace nimbrel {

namespace {

// The names of the armed temp file, one at a time.
class TempFileNames : public NameSource {
public:
    explicit TempFileNames(TempFile& file) : file_(file) {}
    std::uint32_t entry() const override { return file_.last_entry(); }
    Next next(std::string& name) override
    {
        switch (file_.read(name)) {
        case TempRead::Name: return Next::Name;
        case TempRead::End: return Next::End;
        case TempRead::Failed: break;
        }
        return Next::Failed;
    }

private:
    TempFile& file_;
};

// The real step: the rename step, with what the file was when it was listed (or its values
// read), and the boxes of the rules.
class RealStep : public StepAction {
public:
    RealStep(RenameEngine& engine, MessageBoxes& boxes, const DirectorySnapshot& directory)
        : engine_(engine), boxes_(boxes), directory_(directory)
    {
    }
    StepResult rename(const PlannedStep& step) override
    {
        if (step.entry == kNoEntry)  // a file at a temporary name this process gave it
            return engine_.rename_and_log(step.old_name, step.new_name, RenameEngine::GoneFiles::SayAtTheEnd);
        const ExpectedEntry expected =
            engine_.listed_entry(directory_.inode(step.entry), directory_.is_link(step.entry), step.read);
        return engine_.rename_and_log(step.old_name, step.new_name, RenameEngine::GoneFiles::SayAtTheEnd, &expected);
    }
    void rule_failed(const PlannedStep& step, const RuleFailurePolicy& policy) override
    {
        if (policy.action == OnRuleFailure::TellOnce)
            return;  // the runner tells it once, at the end
        const std::string box = policy.box(step.old_name);
        boxes_.error(step.reason.empty() ? box : box + "\n" + step.reason);
    }
    void tell_once(const std::vector<std::string>& lines) override
    {
        for (const std::string& line : lines)
            boxes_.error(line);
    }
    void refused(const std::string& text) override { boxes_.error(text); }

private:
    RenameEngine& engine_;
    MessageBoxes& boxes_;
    const DirectorySnapshot& directory_;
};

} // namespace

std::string summary_line(const RunSummary& summary)
{
    return run_summary_text(summary.counts, summary.listed, summary.left_out);
}

RenameEngine::RenameEngine(Controls& controls, MessageBoxes& boxes, Session& session, const WorkingFiles& files)
    : controls_(controls), boxes_(boxes), session_(session), files_(files), temp_file_(files.temp_file_path, boxes)
{
}

RenameEngine::~RenameEngine()
{
    if (set_aside_) {
        (void)undo_log_.close();
        files_.put_undo_files_back();
    }
}

// ---------------------------------------------------------------------------------------
// Go sequence and per-name loop

bool RenameEngine::take_lock(RunLock& lock)
{
    Status taken;
    if (session_.automated()) {
        taken = lock.take_waiting(
            files_.lock_file_path, [this](long holder) { session_.tell(waiting_for_lock(holder)); },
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
    kept_last_way_back_ = false;
    step_stopped_ = false;
    name_changed_ = false;
    RunLock lock;
    if (!take_lock(lock)) {
        if (session_.automated() && session_.end_process)
            session_.end_process(kExitRun);
        return;
    }
    int signal = 0;
    {
        // While the work lasts a stop signal ends the process only once its files are in
        // order; after it (the done box) a signal ends the process as usual.
        SignalStops signal_stops;
        try {
            (void)run(operation);  // how it ended is in summary_
        } catch (...) {
            report_gone_files();
            close_undo_file();  // the pairs logged before the error are kept in full
            keep_in_history(operation);
            throw;
        }
        close_undo_file();
        keep_in_history(operation);
        signal = stop_signal();
        // Stopped by a signal or by the rename step (a full disk, a volume gone), the process
        // leaves no list behind, which would only take room where there is none.
        if (signal != 0 || step_stopped_)
            delete_file(files_.temp_file_path);
    }
    lock.release();
    if (progress_)
        progress_->finished();

    if (signal != 0) {
        // Names renamed to themselves alone are no rename that the undo would give back.
        session_.tell(run_stopped_by_signal(signal_name(signal), summary_.counts.handled, summary_.listed,
                                            kept_last_way_back_ ? 0 : summary_.counts.renamed,
                                            session_.automated()));
        if (session_.end_process)
            session_.end_process(exit_code_after_signals(1));
        return;
    }

    if (session_.automated()) {
        if (summary_.left_out > 0)
            session_.tell(left_out_text(summary_.left_out));
        // The program's top level ends the process once this handler has returned.
        if (session_.end_process)
            session_.end_process(kExitRun);
        return;
    }
    boxes_.done(summary_line(summary_));
    controls_.reread_file_list();
}

LoopEnd RenameEngine::run(Operation operation)
{
    struct CloseDirectory {
        DirectoryHandle& directory;
        bool& in_process;
        ~CloseDirectory()
        {
            directory.close();
            in_process = false;
        }
    } close_directory{directory_, in_process_};
    const OperationDefinition& definition = operation_definition(operation);
    const RunStart start = start_run(definition, controls_);
    if (start.field_missing) {
        boxes_.error(start.field_missing);
        return LoopEnd::Stopped;
    }
    // The directory shown now is the one renamed in to the end, whatever takes its path.
    if (!open_directory())
        return LoopEnd::Stopped;
    in_process_ = true;
    // Read once: the temp file's names and what the planner learns of the directory.
    const DirectorySnapshot directory(directory_.fd(), controls_.directory(), start.depth, start.picked);
    if (start.picked) {
        if (const std::vector<std::string> missing = directory.picked_missing(); !missing.empty()) {
            boxes_.error(picked_missing_text(controls_.directory(), missing));
            return LoopEnd::Stopped;
        }
    }
    limits_ = directory.limits();
    from_folders_ = start.from_folders();
    across_folders_ = definition.across_folders || from_folders_;
    // A rule of the classic pages makes the name a file has in its own folder.
    names_in_own_folder_ = from_folders_ && !definition.across_folders;
    snapshot_ = &directory;
    struct ForgetSnapshot {
        RenameEngine& engine;
        ~ForgetSnapshot() { engine.forget_process_snapshot(); }
    } forget_snapshot{*this};
    if (temp_file_.write(start, directory) == TempWrite::Failed)
        return LoopEnd::Stopped;
    if (start.order != NameOrder::Listed && temp_file_.sort(start.order) == TempWrite::Failed)
        return LoopEnd::Stopped;
    arm();
    // A rule may read a field once for the whole process here (the start number).
    const auto planner = make_planner(definition, {controls_, temp_file_.count()});
    // Names renamed in the order the directory lists them are checked against a second
    // reading just ahead of the renames; the others each against its own look.
    std::optional<ListingAhead> ahead;
    if (start.order == NameOrder::Listed && definition.make_rule)
        ahead.emplace(here(), kListingAheadAge, identities_);
    listing_ahead_ = ahead ? &*ahead : nullptr;
    struct Forget {
        ListingAhead*& ahead;
        ~Forget() { ahead = nullptr; }
    } forget{listing_ahead_};
    return real_loop(definition, *planner, directory);
}

bool RenameEngine::open_directory()
{
    if (const Status opened = directory_.open("."); !opened) {
        boxes_.error(failure_text(kCannotStartRun, controls_.directory(), opened, kNothingChanged));
        return false;
    }
    identities_ = inode_numbers_last(directory_.fd());
    const EntryLook itself = look_at_entry(directory_.fd(), ".", true);
    device_ = itself.identity.device;
    return true;
}

EntryLook RenameEngine::entry_now(const std::string& name, const ExpectedEntry* expected)
{
    // The second reading serves the names as listed, whose type or inode it can tell.
    if (listing_ahead_ && expected && !expected->read.known()) {
        if (const std::optional<ListedEntry> seen = listing_ahead_->find(name)) {
            EntryLook look;
            look.type = seen->type;
            if (identities_)
                look.identity = {device_, seen->inode};
            return look;
        }
    }
    return look_at_entry(here(), name, identities_);
}

ExpectedEntry RenameEngine::listed_entry(std::uint64_t inode, bool link, const ContentStamp& read) const
{
    ExpectedEntry expected;
    expected.type = link ? EntryType::Link : EntryType::Regular;
    if (identities_)
        expected.identity = {device_, inode};
    expected.read = read;
    return expected;
}

void RenameEngine::close_undo_file()
{
    const Status closed = undo_log_.close();
    if (set_aside_) {
        set_aside_ = false;
        kept_last_way_back_ = true;
        files_.put_undo_files_back();
        return;
    }
    if (!closed)
        boxes_.error(cannot_write_undo_file(files_.undo_file_path, closed.reason() + kUndoFileIncomplete));
}

void RenameEngine::keep_in_history(Operation operation)
{
    if (!history || !name_changed_ || kept_last_way_back_)
        return;
    HistoryEntry entry;
    entry.when = std::time(nullptr);
    entry.operation = std::string(operation_definition(operation).caption);
    entry.files = summary_.counts.renamed - std::min(summary_.counts.renamed, summary_.counts.unchanged);
    entry.folder = controls_.directory();
    if (const Status kept = history->keep(files_, entry); !kept) {
        const std::string text = history_not_kept(history->folder(), kept);
        if (session_.automated())
            session_.tell(text);
        else
            boxes_.error(text);
    }
}

void RenameEngine::arm()
{
    temp_file_.rewind();
    first_rename = true;
    renamed_ = 0;
    gone_files_ = 0;
    first_changed_.clear();
    changed_ = ToldOnce();
    changed_seen_[0] = changed_seen_[1] = false;
    refused_ = VolumeRefusals();
}

LoopEnd RenameEngine::real_loop(const OperationDefinition& operation, Planner& planner,
                                const DirectorySnapshot& directory)
{
    struct CloseReader {
        TempFile& file;
        ~CloseReader() { file.close(); }
    } close_reader{temp_file_};

    summary_.listed = static_cast<std::size_t>(temp_file_.count());
    summary_.left_out = temp_file_.left_out();
    summary_.counts = {};
    TempFileNames names(temp_file_);
    RealStep step(*this, boxes_, directory);
    const LoopEnd end =
        run_plan(operation, planner, names, directory, step, summary_.counts, progress_, summary_.listed);
    report_refused_names();
    report_gone_files();
    return end;
}

void RenameEngine::report_refused_names()
{
    for (const std::string& box : refused_.boxes())
        boxes_.error(box);
    refused_ = VolumeRefusals();
}

void RenameEngine::report_gone_files()
{
    const std::vector<std::string> changed = changed_.lines();
    for (std::size_t i = 0; i < changed.size() && i < first_changed_.size(); ++i)
        boxes_.error(cannot_rename(first_changed_[i]) + "\n" + changed[i]);
    first_changed_.clear();
    changed_ = ToldOnce();
    changed_seen_[0] = changed_seen_[1] = false;
    if (gone_files_ == 0)
        return;
    const std::size_t others = gone_files_ - 1;
    gone_files_ = 0;
    if (directory_gone(here()))
        boxes_.error(cannot_rename(first_gone_file_) + "\n" + stop_text(kDirectoryGone));
    else if (others == 0)
        boxes_.error(cannot_rename(first_gone_file_) + "\n" + reason_text(ENOENT));
    else
        boxes_.error(files_gone(first_gone_file_, others));
}

// ---------------------------------------------------------------------------------------
// Rename step

std::string RenameEngine::stop_text(const std::string& cause) const { return process_stops(cause, renamed_); }

StepResult RenameEngine::rename_and_log(const std::string& old_name, const std::string& new_name, GoneFiles gone,
                                        const ExpectedEntry* expected)
{
    const StepResult result = rename_step(old_name, new_name, gone, expected);
    if (result == StepResult::Stopped || result == StepResult::NoUndoFile)
        step_stopped_ = true;
    return result;
}

StepResult RenameEngine::rename_step(const std::string& old_name, const std::string& new_name, GoneFiles gone,
                                     const ExpectedEntry* expected)
{
    if (first_rename) {
        first_rename = false;
        const std::string directory = controls_.directory();
        // A directory line broken in two would send the undo elsewhere: no undo file then.
        // A rename step outside a process (a test's) works where it is now.
        if (!in_process_) {
            if (!open_directory())
                return StepResult::NoUndoFile;
            limits_ = name_limits_of(here());
        }
        if (holds_line_break(directory)) {
            boxes_.error(std::string(kCannotOpenUndoFile) + "\n" + kDirectoryWithLineBreak);
            return StepResult::NoUndoFile;
        }
        // The last process's way back is given up only once a name changes: a process
        // stopped by its checks, or that changes no name, leaves it as it was.
        set_aside_ = files_.set_undo_files_aside();
        // The form across folders only where names are paths: a process in one folder keeps
        // the form it always had.
        const bool folders_form = across_folders_ && (from_folders_ || old_name.find('/') != std::string::npos ||
                                                      new_name.find('/') != std::string::npos);
        Status created = undo_log_.create(files_.undo_file_path, directory,
                                          identities_ ? files_.identities_path : std::string(), folders_form);
        std::string failed_file = files_.undo_file_path;
        if (created) {
            created = write_directory_record(files_.directory_record_path, directory, here());
            failed_file = files_.directory_record_path;
        }
        if (!created) {
            (void)undo_log_.close();  // the failure told is the creation's
            if (set_aside_) {
                set_aside_ = false;
                files_.put_undo_files_back();
            } else {
                delete_file(files_.undo_file_path);
                delete_file(files_.directory_record_path);
            }
            boxes_.error(failure_text(kCannotOpenUndoFile, failed_file, created, kNoFileRenamed));
            return StepResult::NoUndoFile;
        }
    }
    if (!undo_log_.is_open())
        return StepResult::NoUndoFile;  // never rename what cannot be recorded

    // The one check of a new name: a name no file can have is never tried (one that holds a
    // line break could not be read back from the undo file).
    const bool paths = undo_log_.across_folders();
    if ((old_name.find('/') != std::string::npos || new_name.find('/') != std::string::npos) && !paths) {
        boxes_.error(cannot_rename(old_name) + "\n" + std::string(kRefusedName));
        return StepResult::NotRenamed;
    }
    const NameLimits& new_limits = paths && snapshot_ ? snapshot_->limits_of(new_name) : limits_;
    const NameCheck check = !paths                ? check_new_name(new_name, limits_)
                            : names_in_own_folder_ ? check_name_in_folder(new_name, folder_part(old_name), new_limits)
                                                   : check_new_path(new_name, new_limits);
    if (!check.ok() && old_name != new_name) {
        // A name the volume would refuse (or silently change) is told once per reason at the end.
        if (check.verdict == NameVerdict::Unfit) {
            refused_.add(old_name, check.fit);
            if (gone == GoneFiles::SayAtOnce)
                report_refused_names();
        } else {
            boxes_.error(cannot_rename(old_name) + "\n" + check.reason());
        }
        return StepResult::NotRenamed;
    }
    // The entry under the old name, through the directory's handle: the file listed (or
    // planned) or another; its identity goes with its pair.
    // Across folders the file's folder is opened beneath the directory, never through a link.
    PathBeneath source;
    if (paths) {
        if (const Status opened = source.open(here(), old_name); !opened) {
            tell_folder_failure(old_name, folder_part(old_name), opened);
            return StepResult::NotRenamed;
        }
    }
    const EntryLook look = paths ? look_at_entry(source.fd(), source.name, identities_) : entry_now(old_name, expected);
    if (expected) {
        const EntryChange change = paths ? entry_change(source.fd(), source.name, *expected, look)
                                         : entry_change(here(), old_name, *expected, look);
        if (change != EntryChange::None) {
            const bool since_read = change == EntryChange::SinceRead;
            changed_.add(old_name, old_name + (since_read ? kChangedSinceRead : kChangedSinceListed));
            if (!changed_seen_[since_read]) {
                changed_seen_[since_read] = true;
                first_changed_.push_back(old_name);
            }
            return StepResult::NotRenamed;
        }
    }
    // The folders of the new name that are not there yet, each recorded before it is made.
    if (paths && old_name != new_name) {
        if (const StepResult made = make_folders(old_name, folder_part(new_name)); made != StepResult::Renamed)
            return made;
    }
    // The pair is recorded before the rename and taken back when the rename fails, so no
    // rename is ever without its record.
    if (const Status recorded = undo_log_.record(old_name, new_name, look.identity); !recorded) {
        boxes_.error(cannot_write_undo_file(files_.undo_file_path, stop_text(recorded.reason())));
        return StepResult::Stopped;
    }
    // A name that stays needs no call: the look found it.
    Status moved = old_name == new_name && look.found() && (paths ? acceptable_path(old_name) : acceptable_name(old_name))
                       ? Status::success()
                   : paths ? move_beneath(here(), old_name, new_name)
                           : move_file(here(), old_name, new_name);
    if (!moved) {
        // A pair that stayed would send the undo to rename whatever has the new name.
        if (const Status taken_back = undo_log_.take_back(); !taken_back) {
            boxes_.error(cannot_write_undo_file(files_.undo_file_path, stop_text(taken_back.reason())));
            return StepResult::Stopped;
        }
        if (hits_every_rename(moved, here())) {
            if (directory_gone(here()))
                gone_files_ = 0;  // this box speaks for them too
            boxes_.error(cannot_rename(old_name) + "\n" + stop_text(moved.reason()));
            return StepResult::Stopped;
        }
        if (paths && (moved.error == EXDEV || moved.error == ELOOP || moved.error == ENOTDIR)) {
            // A cause that hits every file into (or out of) one folder: told once for it.
            tell_folder_failure(old_name, folder_part(moved.error == EXDEV ? new_name : old_name), moved);
            return StepResult::NotRenamed;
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
    // A name changed: this process's undo file is the way back now, even where its pair
    // cannot be written after the rename.
    if (old_name != new_name)
        name_changed_ = true;
    if (set_aside_ && old_name != new_name) {
        set_aside_ = false;
        files_.drop_set_aside_files();
    }
    if (const Status confirmed = undo_log_.confirm(); !confirmed) {
        boxes_.error(cannot_write_undo_file(files_.undo_file_path, stop_text(confirmed.reason())));
        return StepResult::Stopped;
    }
    ++renamed_;
    if (session_.renamed)
        session_.renamed(old_name, new_name);
    return StepResult::Renamed;
}

void RenameEngine::forget_process_snapshot()
{
    snapshot_ = nullptr;
    across_folders_ = from_folders_ = names_in_own_folder_ = false;
    folders_there_.clear();
    folders_told_.clear();
}

void RenameEngine::tell_folder_failure(const std::string& old_name, std::string_view folder, const Status& why)
{
    if (folders_told_.insert(std::string(folder)).second)
        boxes_.error(cannot_rename(old_name) + "\n" + why.reason());
}

StepResult RenameEngine::make_folders(const std::string& old_name, std::string_view folder)
{
    // From the top down: "2026", then "2026/07".
    for (std::size_t end = 0; end != std::string_view::npos && !folder.empty();) {
        end = folder.find('/', end + 1);
        const std::string part(folder.substr(0, end));
        if (folders_there_.count(part) != 0)
            continue;
        const EntryLook there = look_beneath(here(), part, identities_);
        if (there.found()) {
            if (there.type != EntryType::Directory) {
                tell_folder_failure(old_name, part, Status::failure(ENOTDIR, part + " is no folder"));
                return StepResult::NotRenamed;
            }
            folders_there_.insert(part);
            continue;
        }
        if (there.error != ENOENT) {
            tell_folder_failure(old_name, part, Status::failure(there.error));
            return StepResult::NotRenamed;
        }
        if (const Status recorded = undo_log_.record_folder(part); !recorded) {
            boxes_.error(cannot_write_undo_file(files_.undo_file_path, stop_text(recorded.reason())));
            return StepResult::Stopped;
        }
        const Status made = make_folder_beneath(here(), part);
        if (!made) {
            if (const Status taken_back = undo_log_.take_back(); !taken_back) {
                boxes_.error(cannot_write_undo_file(files_.undo_file_path, stop_text(taken_back.reason())));
                return StepResult::Stopped;
            }
            Status why = made;
            if (hits_every_rename(why, here())) {
                boxes_.error(cannot_rename(old_name) + "\n" + stop_text(why.reason()));
                return StepResult::Stopped;
            }
            tell_folder_failure(old_name, part, why);
            return StepResult::NotRenamed;
        }
        undo_log_.set_last_identity(look_beneath(here(), part, identities_).identity);
        if (const Status confirmed = undo_log_.confirm(); !confirmed) {
            boxes_.error(cannot_write_undo_file(files_.undo_file_path, stop_text(confirmed.reason())));
            return StepResult::Stopped;
        }
        // A folder made is a change: the last process's way back gives way to this one's.
        if (set_aside_) {
            set_aside_ = false;
            files_.drop_set_aside_files();
        }
        folders_there_.insert(part);
    }
    return StepResult::Renamed;
}

} // namespace nimbrel
