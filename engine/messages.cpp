/*
 * Builds the texts of the rename, undo and conversion boxes and the plan's notes from counts,
 * names and Status values. Most counts go through grouped and files_phrase, and helpers such as
 * count_if_any, left_out_if_any, and_more_files and more_pairs_failed return an empty string for a
 * zero count, so callers can join the pieces without testing them first. ToldOnce keeps causes_
 * and told_ in step, index by index, to fold failures that share a cause into one line.
 */
#include "messages.h"

#include "platform/picked_files.h"

#include <cerrno>

namespace nimbrel {

namespace {

// ", 2 unchanged": a count the summaries name only when there is one.
std::string count_if_any(std::size_t count, const char* what)
{
    // A zero count adds nothing, so a summary joins this piece whatever the count: count_if_any(3,
    // "failed") gives ", 3 failed" and count_if_any(0, "failed") gives "".
    return count > 0 ? ", " + grouped(count) + " " + what : std::string();
}

std::string left_out_if_any(std::size_t left_out)
{
    // The left-out files follow a semicolon, not a comma, which sets them apart from the counts of
    // the files the process took.
    return left_out > 0 ? "; " + left_out_text(left_out) : std::string();
}

} // namespace

std::string failure_text(const std::string& first_line, const std::string& path, const Status& status,
                         const std::string& tail)
{
    // A missing file is the usual case (nothing to undo, no description file) and needs
    // no more words; any other cause does.
    if (status.error == ENOENT && status.detail.empty())
        return first_line;
    // Every other cause gets the path and Status::reason on a second line; `tail` is joined as it
    // stands, so it must bring its own leading punctuation, as kNoFileRenamed does.
    return first_line + "\n" + path + ": " + status.reason() + tail;
}

void ToldOnce::add(const std::string& name, const std::string& reason)
{
    // The cause is the reason with the name cut from its front when it begins with it: "a.jpg has
    // no date" for a.jpg and "b.jpg has no date" for b.jpg both give " has no date", so b.jpg only
    // raises the count of a.jpg's line.
    const std::string cause = reason.compare(0, name.size(), name) == 0 ? reason.substr(name.size()) : reason;
    // A linear search over the causes seen so far; its index is also the index of the matching
    // entry in told_.
    for (std::size_t i = 0; i < causes_.size(); ++i) {
        if (causes_[i] == cause) {
            ++told_[i].more;
            return;
        }
    }
    causes_.push_back(cause);
    // The full reason of the first name is what is shown, while causes_ holds the shortened text
    // at the same index, for matching only.
    told_.push_back({reason, 0});
}

std::vector<std::string> ToldOnce::lines() const
{
    std::vector<std::string> lines;
    for (const Told& one : told_)
        lines.push_back(one.first + and_more_files(one.more));
    return lines;
}

std::string and_more_files(std::size_t more)
{
    if (more == 0)
        return {};
    return " (and " + grouped(more) + (more == 1 ? " more file)" : " more files)");
}

std::string name_taken_note(std::string_view new_name) { return std::string(new_name) + " already exists"; }

std::string not_reached_note(const std::string& stop) { return "not reached: " + stop; }

std::string waiting_for_lock(long holder)
{
    return "waiting for the rename process of process " +
           (holder > 0 ? std::to_string(holder) : std::string("(unknown)")) + " to end";
}

std::string run_summary_text(const LoopCounts& counts, std::size_t listed, std::size_t left_out)
{
    // The unchanged files are taken out of the renamed count here and told on their own below:
    // renamed 10 and unchanged 2 give "8 files renamed, 2 unchanged".
    const std::size_t changed = counts.renamed - counts.unchanged;
    std::string line;
    // A stop by the user tells how far the run came among all the listed files and leaves out the
    // failed count; a finished run tells the changed files and any failures.
    if (counts.stopped_by_user)
        line = "stopped after " + grouped(counts.handled) + " of " + files_phrase(listed) + ", " + grouped(changed) +
               " renamed";
    else
        line = files_phrase(changed) + " renamed" + count_if_any(counts.failed, "failed");
    return line + count_if_any(counts.unchanged, "unchanged") + left_out_if_any(left_out);
}

std::string plan_summary_text(std::size_t to_rename, std::size_t failing, std::size_t unchanged,
                              std::size_t not_reached, std::size_t left_out)
{
    return grouped(to_rename) + " to rename, " + grouped(failing) + " will fail" +
           count_if_any(unchanged, "unchanged") + count_if_any(not_reached, "not reached") + left_out_if_any(left_out);
}

std::string cannot_write_undo_file(const std::string& path, const std::string& what)
{
    return std::string(kCannotWriteUndoFile) + "\n" + path + ": " + what;
}

std::string process_stops(const std::string& cause, std::size_t renamed)
{
    return cause + ": the rename process stops here, " + renamed_so_far(renamed);
}

std::string files_gone(const std::string& first, std::size_t others)
{
    return cannot_rename(first) + "\nthe file is gone, and " + files_phrase(others) +
           " after it were gone too: another program deletes or moves the files of this directory";
}

std::string lock_refused(const Status& taken, long holder, const std::string& lock_path)
{
    // EWOULDBLOCK means another process holds the lock; any other error concerns the lock file
    // itself and is told with its path and reason.
    if (taken.error == EWOULDBLOCK)
        return "Another rename process is running !\n" +
               (holder > 0 ? "Process " + std::to_string(holder) : std::string("Another process")) +
               " is renaming files; try again when it has ended. Nothing was changed.";
    return std::string(kCannotStartRun) + "\n" + lock_path + ": " + taken.reason() + kNothingChanged;
}

std::string close_keeps_files(const Status& refused, long holder, const std::string& lock_path)
{
    if (refused.error == EWOULDBLOCK)
        return (holder > 0 ? "Process " + std::to_string(holder) : std::string("Another process")) +
               " is renaming files: the undo-files stay for its rename process, none is deleted.";
    return lock_path + ": " + refused.reason() + ". No undo-file is deleted.";
}

std::string history_not_kept(const std::string& folder, const Status& status)
{
    return "The history could not keep this rename process !\n" + folder + ": " + status.reason() +
           ". Its undo-files stay as they are.";
}

std::string run_stopped_by_signal(const std::string& signal, std::size_t handled, std::size_t listed,
                                  std::size_t renamed, bool from_terminal)
{
    std::string line = "stopped by " + signal + " after " + grouped(handled) + " of " + files_phrase(listed) + "; ";
    // With nothing renamed there is nothing to undo, so no undo command is offered.
    if (renamed == 0)
        return line + "no file was renamed";
    // The way to undo depends on where the process was started: the command line from a terminal,
    // the window's menu command otherwise.
    return line + (from_terminal ? "nimbrel --undo" : "\"Undo last rename process\"") + " gives " +
           (renamed == 1 ? "it" : "them") + " back";
}

std::string undo_stopped_by_signal(const std::string& signal, std::size_t done, std::size_t total)
{
    return "undo stopped by " + signal + " after " + grouped(done) + " of " + files_phrase(total) +
           "; the rest can be undone again";
}

std::string conversion_stopped_by_signal(const std::string& signal)
{
    return "conversion stopped by " + signal + "; the description file is unchanged";
}

std::string more_pairs_failed(std::size_t more, const std::string& why)
{
    if (more == 0)
        return {};
    return "\n...and " + grouped(more) + (more == 1 ? " more pair whose " : " more pairs whose ") + why;
}

std::string grouped(std::size_t number)
{
    std::string digits = std::to_string(number);
    // Spaces go in from the right, every three digits: "1234567" becomes "1234 567" and then "1
    // 234 567"; three digits or fewer stay as they are.
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, 1, ' ');
    return digits;
}

std::string files_phrase(std::size_t count)
{
    return grouped(count) + (count == 1 ? " file" : " files");
}

std::string renamed_so_far(std::size_t renamed)
{
    if (renamed == 0)
        return "no file was renamed.";
    return files_phrase(renamed) + (renamed == 1 ? " was" : " were") +
           " renamed; \"Undo last rename process\" gives " + (renamed == 1 ? "it" : "them") + " back.";
}

std::string left_out_text(std::size_t count)
{
    return files_phrase(count) + (count == 1 ? " with a line break in its name was" : " with a line break in their name were") +
           " left out";
}

std::string picked_missing_text(const std::string& directory, const std::vector<std::string>& missing)
{
    std::vector<std::string> reasons;
    // Only the first ten missing files are looked up; an empty refusal from refusal_of_picked is
    // told as a change since the file was picked.
    for (std::size_t i = 0; i < missing.size() && i < 10; ++i) {
        const std::string why = refusal_of_picked(directory, missing[i]);
        reasons.push_back(path_beneath(directory, missing[i]) + ": " +
                          (why.empty() ? std::string("changed since it was picked") : why));
    }
    reasons.resize(missing.size());  // the others are counted, not looked at
    return std::string(kCannotStartRun) + "\n" + std::to_string(missing.size()) +
           (missing.size() == 1 ? " of the files picked is no file to rename; nothing was renamed:"
                                : " of the files picked are no files to rename; nothing was renamed:") +
           refused_lines(reasons);
}

} // namespace nimbrel
