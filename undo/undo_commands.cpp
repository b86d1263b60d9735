#include "undo_commands.h"
#include "undo_messages.h"

#include "engine/messages.h"
#include "platform/progress.h"
#include "engine/undo_log.h"
#include "platform/errors.h"
#include "platform/file_ops.h"
#include "platform/run_lock.h"
#include "platform/stop_signals.h"
#include "platform/text_stream.h"
#include "platform/whole_file.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace nimbrel {

namespace {

// Pairs that failed for one reason: how many, and the box of the second one, which speaks
// for it and every later one (the first has its box at once).
struct RepeatedFailure {
    const char* why;
    std::size_t count = 0;
    std::string second_box;
};

} // namespace

std::string undo_summary_line(const UndoSummary& summary)
{
    std::string line = files_phrase(summary.renamed_back) + " renamed back";
    if (summary.failed > 0)
        line += ", " + grouped(summary.failed) + " failed";
    if (summary.already_back > 0)
        line += ", " + grouped(summary.already_back) + " had " + (summary.already_back == 1 ? "its" : "their") +
                " old name already";
    if (summary.stopped_by_user)
        line += "; stopped before the end, the rest can be undone again";
    return line;
}

std::string conversion_summary_line(const ConversionSummary& summary)
{
    if (summary.stopped_by_user)
        return "stopped before the end, the description file is unchanged";
    if (!summary.saved)
        return {};
    return grouped(summary.changed) + (summary.changed == 1 ? " description" : " descriptions") + " changed";
}

UndoCommands::UndoCommands(Controls& controls, MessageBoxes& boxes, const WorkingFiles& files)
    : controls_(controls), boxes_(boxes), files_(files)
{
}

bool UndoCommands::take_lock(RunLock& lock)
{
    const Status taken = lock.take(files_.lock_file_path);
    if (taken) {
        // A rename process killed while it kept the last way back aside left it there.
        files_.settle_set_aside_files();
        return true;
    }
    boxes_.error(lock_refused(taken, lock.holder(), files_.lock_file_path));
    return false;
}

void UndoCommands::undo_click()
{
    RunLock lock;
    if (!take_lock(lock))
        return;
    summary_ = {};
    Outcome outcome;
    int signal = 0;
    {
        // Only while the undo works; a signal during the done box ends the process as usual.
        SignalStops signal_stops;
        outcome = undo_last_rename();
        signal = stop_signal();
    }
    lock.release();
    if (progress_)
        progress_->finished();
    if (signal != 0) {
        // A signal that came once the undo had ended stopped nothing: its result is told.
        if (outcome == Outcome::Stopped)
            tell(undo_stopped_by_signal(signal_name(signal),
                                        summary_.renamed_back + summary_.already_back + summary_.failed,
                                        summary_.pairs));
        else if (summary_.loaded)
            tell(undo_summary_line(summary_));
        if (end_process)
            end_process(exit_code_after_signals(0));
        return;
    }
    boxes_.done(summary_.loaded ? undo_summary_line(summary_) : std::string());
    controls_.reread_file_list();
}

void UndoCommands::convert_click()
{
    RunLock lock;
    if (!take_lock(lock))
        return;
    conversion_ = {};
    Outcome outcome;
    int signal = 0;
    {
        SignalStops signal_stops;
        outcome = convert_descriptions();
        signal = stop_signal();
    }
    lock.release();
    if (progress_)
        progress_->finished();
    if (signal != 0) {
        tell(outcome == Outcome::Stopped ? conversion_stopped_by_signal(signal_name(signal))
                                         : conversion_summary_line(conversion_));
        if (end_process)
            end_process(exit_code_after_signals(0));
        return;
    }
    boxes_.done(conversion_summary_line(conversion_));
    controls_.reread_file_list();
}

void UndoCommands::settle_working_files()
{
    RunLock lock;
    if (lock.take(files_.lock_file_path))
        files_.settle_set_aside_files();
}

Outcome UndoCommands::load_undo_file()
{
    std::vector<std::string> lines;
    if (const Status read = read_text_lines(files_.undo_file_path, lines); !read) {
        boxes_.error(failure_text(kCannotOpenUndoFile, files_.undo_file_path, read));
        return Outcome::Failed;
    }
    const long after_directory = static_cast<long>(lines.size()) - 1;
    if (after_directory < 2) {
        boxes_.error(kNothingToUndo);
        return Outcome::Failed;
    }
    undo_count = static_cast<int>(after_directory / 2);
    undo_directory = lines[0];
    old_names.assign(undo_count, std::string());
    new_names.assign(undo_count, std::string());
    for (int i = 0; i < undo_count; ++i) {
        old_names[i] = std::move(lines[1 + 2 * i]);
        new_names[i] = std::move(lines[2 + 2 * i]);
    }
    return Outcome::Done;
}

void UndoCommands::keep_pairs_up_to(int last)
{
    std::string bytes = undo_directory + "\r\n";
    for (int i = 0; i <= last; ++i)
        bytes.append(old_names[i]).append("\r\n").append(new_names[i]).append("\r\n");
    // Not kept: the whole undo file stays, and the undo given again passes over the pairs
    // whose files have their old names back.
    (void)save_file_atomically(files_.undo_file_path, bytes, Links::Refuse);
}

void UndoCommands::free_undo_tables()
{
    std::vector<std::string>().swap(old_names);
    std::vector<std::string>().swap(new_names);
    undo_count = 0;
    directory_.close();
}

bool UndoCommands::enter_undo_directory()
{
    try {
        // An empty directory line would leave us in whatever directory is shown, and the
        // names would be renamed there.
        if (undo_directory.empty())
            throw InputOutputError(cannot_enter_text("", "the undo file names none"));
        // Entered once: the directory checked is the one every rename goes through, whatever
        // takes its path meanwhile.
        const Status opened = directory_.open(undo_directory);
        // The path may now name another directory (the one renamed, another made in its
        // place), or none: its files are none of the undo file's business.
        Status record;
        const DirectoryCheck check =
            check_directory_record(files_.directory_record_path, undo_directory, directory_.fd(), record);
        if (check == DirectoryCheck::OtherDirectory || check == DirectoryCheck::Unreadable) {
            boxes_.error(std::string(kCannotUndo) + "\n" +
                         (check == DirectoryCheck::OtherDirectory ?
                              undo_directory_replaced(undo_directory) :
                              files_.directory_record_path + ": " + record.reason()) +
                         kNothingChanged);
            free_undo_tables();
            return false;
        }
        if (!opened)
            throw InputOutputError(cannot_enter_text(undo_directory, std::strerror(opened.error)));
        controls_.set_directory(undo_directory);
        // The description file is read and written by its bare name: in the directory checked.
        if (fchdir(directory_.fd()) != 0)
            throw InputOutputError(cannot_enter_text(undo_directory, std::strerror(errno)));
        controls_.refresh_directory_controls();
    } catch (...) {
        free_undo_tables();
        throw;
    }
    return true;
}

Outcome UndoCommands::undo_last_rename()
{
    if (load_undo_file() != Outcome::Done)
        return Outcome::Failed;
    if (!enter_undo_directory())
        return Outcome::Failed;  // refused: the done box counts nothing
    summary_.loaded = true;
    summary_.pairs = static_cast<std::size_t>(undo_count);

    // Pairs that fail alike, often thousands (an undo given again after one that was
    // killed, a directory emptied by another program): the first has its box, the others
    // are told once, at the end.
    RepeatedFailure taken{kOldNameTaken, 0, {}};
    RepeatedFailure gone{kNewNameGone, 0, {}};
    const auto tell_repeated = [&] {
        for (RepeatedFailure* failure : {&taken, &gone})
            if (failure->count > 1)
                boxes_.error(failure->second_box + more_pairs_failed(failure->count - 2, failure->why));
    };

    // Last pair first, so that a chain of renames frees each name before it is needed.
    const std::size_t total = static_cast<std::size_t>(undo_count);
    for (int i = undo_count - 1; i >= 0; --i) {
        const std::size_t done = total - static_cast<std::size_t>(i) - 1;
        if (stop_signal() || (progress_ && !progress_->keep_going(done, total))) {
            // The undo file keeps the pairs not yet undone: the undo given again starts
            // where this one stopped (a chain's pairs undone could not be told apart).
            keep_pairs_up_to(i);
            summary_.stopped_by_user = true;
            if (!stop_signal())
                tell_repeated();
            free_undo_tables();
            return Outcome::Stopped;
        }
        const std::string& from = new_names[i];
        const std::string& to = old_names[i];
        Status moved = move_file(directory_.fd(), from, to);
        if (moved) {
            ++summary_.renamed_back;
            continue;
        }
        // Renamed back before (by an undo that was killed), or never renamed (the run was
        // killed between recording the pair and renaming): nothing to do, no box.
        const int here = directory_.fd();
        if (moved.error == ENOENT && !entry_exists(here, from) && entry_exists(here, to) && !directory_gone(here)) {
            ++summary_.already_back;
            continue;
        }
        if (hits_every_rename(moved, directory_.fd())) {
            tell_repeated();
            boxes_.error(undo_stops(cannot_rename_back(from, to) + "\n" + moved.reason(), summary_.renamed_back));
            free_undo_tables();
            return Outcome::Failed;
        }
        ++summary_.failed;
        RepeatedFailure* repeated = moved.error == EEXIST                                   ? &taken
                                    : moved.error == ENOENT && !entry_exists(here, from) ? &gone
                                                                                           : nullptr;
        const std::string box = cannot_rename_back(from, to) + "\n" + moved.reason();
        const std::size_t before = repeated ? repeated->count++ : 0;
        if (before == 0)
            boxes_.error(box);
        else if (before == 1)
            repeated->second_box = box;
    }
    tell_repeated();

    bool keep_acdc_copy = false;
    if (file_exists(files_.acdc_undo_file_path) &&
        boxes_.ask(kUndoDescriptionsTitle, kUndoDescriptionsQuestion, Buttons::YesNo) == Answer::Yes)
        // A copy that could not be put back is the only good one left: it stays.
        keep_acdc_copy = copy_file(boxes_, files_.acdc_undo_file_path, Links::Refuse, kDescriptionFileName,
                                   Links::Follow) != Outcome::Done;

    delete_file(files_.undo_file_path);
    delete_file(files_.directory_record_path);
    if (!keep_acdc_copy)
        delete_file(files_.acdc_undo_file_path);
    free_undo_tables();
    return Outcome::Done;
}

} // namespace nimbrel
