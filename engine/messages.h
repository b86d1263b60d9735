#pragma once
// The texts of the rename process's boxes that more than one place says.
#include "platform/status.h"

#include <cstddef>
#include <string>

namespace nimbrel {

inline constexpr const char* kNothingToExchange =
    "There is nothing to exchange: enter the characters to exchange first !";
inline constexpr const char* kPatternTooLong = "The filepattern is too long, it may have at most 259 characters !";
inline constexpr const char* kStartOutsideStem = "The starting point of the action is not within the filename ";
inline constexpr const char* kNotEnoughDigits = "Not enough digits to number all files !";
// Why a new name cannot be given: the second line of its box, the note of the rename plan.
inline constexpr const char* kLineBreakInNewName = "the new name holds a line break, which the undo file cannot carry";

inline std::string cannot_rename(const std::string& name)
{
    return "Cannot rename " + name + ", perhaps the file is opened by another application !";
}

// A box's text: `first_line`, and where the cause is more than a missing file, the file
// and the reason on a second line (followed by `tail`).
std::string failure_text(const std::string& first_line, const std::string& path, const Status& status,
                         const std::string& tail = {});

// Why a rename process, an undo or a conversion does not start: another process holds the
// lock of the working files (`holder`, 0 when unknown), or the lock file cannot be used.
std::string lock_refused(const Status& taken, long holder, const std::string& lock_path);

// The close box's second line when the working files cannot be deleted now: another
// process holds their lock (`holder`, 0 when unknown), or the lock file cannot be used.
std::string close_keeps_files(const Status& refused, long holder, const std::string& lock_path);

// The one line told when a signal stopped a rename process: "stopped by SIGTERM after 2 992
// of 40 000 files; nimbrel --undo gives them back" (`from_terminal`), or the window's
// command in its place.
std::string run_stopped_by_signal(const std::string& signal, std::size_t handled, std::size_t listed,
                                  std::size_t renamed, bool from_terminal);
// The same for an undo ("undo stopped by SIGTERM after 12 of 40 000 files; ...") and for a
// conversion.
std::string undo_stopped_by_signal(const std::string& signal, std::size_t done, std::size_t total);
std::string conversion_stopped_by_signal(const std::string& signal);

// The end of the one box for pairs of an undo that failed alike: "\n...and 31 290 more pairs
// whose old name was taken"; "" when no more did.
std::string more_pairs_failed(std::size_t more, const std::string& why);

// 12 345: digits in groups of three, as the boxes show counts.
std::string grouped(std::size_t number);
// "1 file", "12 345 files".
std::string files_phrase(std::size_t count);
// How far a process that stops came, for the box that says it stops: "12 files were
// renamed; "Undo last rename process" gives them back." or "no file was renamed."
std::string renamed_so_far(std::size_t renamed);

} // namespace nimbrel
