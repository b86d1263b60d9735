#include "undo_commands.h"

#include "engine/messages.h"
#include "platform/progress.h"
#include "engine/undo_log.h"
#include "platform/errors.h"
#include "platform/file_ops.h"
#include "platform/run_lock.h"
#include "platform/text_stream.h"

#include <cerrno>
#include <sys/stat.h>

namespace nimbrel {

namespace {

std::string cannot_rename_back(const std::string& from, const std::string& to)
{
    return "Cannot rename " + from + " to " + to + ", perhaps the file is opened by another application !";
}

bool entry_exists(const std::string& name)
{
    struct stat st;
    return !name.empty() && lstat(name.c_str(), &st) == 0;
}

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
    if (taken)
        return true;
    boxes_.error(lock_refused(taken, lock.holder(), files_.lock_file_path));
    return false;
}

void UndoCommands::undo_click()
{
    RunLock lock;
    if (!take_lock(lock))
        return;
    summary_ = {};
    undo_last_rename();
    lock.release();
    if (progress_)
        progress_->finished();
    boxes_.done(summary_.loaded ? undo_summary_line(summary_) : std::string());
    controls_.reread_file_list();
}

void UndoCommands::convert_click()
{
    RunLock lock;
    if (!take_lock(lock))
        return;
    conversion_ = {};
    convert_descriptions();
    lock.release();
    if (progress_)
        progress_->finished();
    boxes_.done(conversion_summary_line(conversion_));
    controls_.reread_file_list();
}

bool UndoCommands::load_undo_file()
{
    std::vector<std::string> lines;
    if (const Status read = read_text_lines(files_.undo_file_path, lines); !read) {
        boxes_.error(failure_text(kCannotOpenUndoFile, files_.undo_file_path, read));
        return false;
    }
    const long after_directory = static_cast<long>(lines.size()) - 1;
    if (after_directory < 2) {
        boxes_.error("Nothing to undo !");
        return false;
    }
    undo_count = static_cast<int>(after_directory / 2);
    undo_directory = lines[0];
    old_names.assign(undo_count, std::string());
    new_names.assign(undo_count, std::string());
    for (int i = 0; i < undo_count; ++i) {
        old_names[i] = std::move(lines[1 + 2 * i]);
        new_names[i] = std::move(lines[2 + 2 * i]);
    }
    return true;
}

void UndoCommands::free_undo_tables()
{
    std::vector<std::string>().swap(old_names);
    std::vector<std::string>().swap(new_names);
    undo_count = 0;
}

bool UndoCommands::enter_undo_directory()
{
    try {
        // An empty directory line would leave us in whatever directory is shown, and the
        // names would be renamed there.
        if (undo_directory.empty())
            throw InputOutputError("Cannot enter the directory \"\": the undo file names none");
        // The path may now name another directory (the one renamed, another made in its
        // place): its files are none of the undo file's business.
        Status record;
        const DirectoryCheck check = check_directory_record(files_.directory_record_path, undo_directory, record);
        if (check == DirectoryCheck::OtherDirectory || check == DirectoryCheck::Unreadable) {
            boxes_.error("Cannot undo the last rename process !\n" +
                         (check == DirectoryCheck::OtherDirectory
                              ? undo_directory + " is no longer the directory in which the files were renamed (it "
                                                 "was renamed or replaced)"
                              : files_.directory_record_path + ": " + record.reason()) +
                         ". Nothing was changed.");
            free_undo_tables();
            return false;
        }
        controls_.set_directory(undo_directory);
        controls_.refresh_directory_controls();
    } catch (...) {
        free_undo_tables();
        throw;
    }
    return true;
}

bool UndoCommands::undo_last_rename()
{
    if (!load_undo_file())
        return false;
    summary_.loaded = true;
    if (!enter_undo_directory())
        return false;

    // Last pair first, so that a chain of renames frees each name before it is needed.
    const std::size_t total = static_cast<std::size_t>(undo_count);
    for (int i = undo_count - 1; i >= 0; --i) {
        const std::size_t done = total - static_cast<std::size_t>(i) - 1;
        if (progress_ && !progress_->keep_going(done, total)) {
            // The pairs not yet undone stay in the undo file: the undo can be given again,
            // and passes over the files that have their old names back.
            summary_.stopped_by_user = true;
            free_undo_tables();
            return false;
        }
        const std::string& from = new_names[i];
        const std::string& to = old_names[i];
        Status moved = move_file(from, to);
        if (moved) {
            ++summary_.renamed_back;
            continue;
        }
        // Renamed back before (by an undo that was killed), or never renamed (the run was
        // killed between recording the pair and renaming): nothing to do, no box.
        if (moved.error == ENOENT && !entry_exists(from) && entry_exists(to) && !current_directory_gone()) {
            ++summary_.already_back;
            continue;
        }
        if (hits_every_rename(moved)) {
            boxes_.error(cannot_rename_back(from, to) + "\n" + moved.reason() + ": the undo stops here, " +
                         files_phrase(summary_.renamed_back) +
                         " got their names back. The undo file is kept, so the undo can be given again.");
            free_undo_tables();
            return false;
        }
        boxes_.error(cannot_rename_back(from, to) + "\n" + moved.reason());
        ++summary_.failed;
    }

    bool keep_acdc_copy = false;
    if (file_exists(files_.acdc_undo_file_path) &&
        boxes_.ask("Request", "Do you wish to undo the ACDC-filedescriptions, too ?", Buttons::YesNo) ==
            Answer::Yes)
        // A copy that could not be put back is the only good one left: it stays.
        keep_acdc_copy = !copy_file(boxes_, files_.acdc_undo_file_path, Links::Refuse, kDescriptionFileName,
                                    Links::Follow);

    delete_file(files_.undo_file_path);
    delete_file(files_.directory_record_path);
    if (!keep_acdc_copy)
        delete_file(files_.acdc_undo_file_path);
    free_undo_tables();
    return true;
}

} // namespace nimbrel
