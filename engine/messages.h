#pragma once
// The texts of the rename process's boxes, and the notes of the plan that say the same.
#include "fields.h"
#include "plan.h"

#include "platform/status.h"

#include <cstddef>
#include <string>
#include <vector>
#include <string_view>

namespace nimbrel {

inline constexpr const char* kNothingToExchange =
    "There is nothing to exchange: enter the characters to exchange first !";
inline const std::string kPatternTooLong =
    "The filepattern is too long, it may have at most " + std::to_string(kNameChars) + " characters !";
inline constexpr const char* kStartOutsideStem = "The starting point of the action is not within the filename ";
inline constexpr const char* kNotEnoughDigits = "Not enough digits to number all files !";
inline constexpr const char* kStartOutsideStemNote = "the starting point is not within the name";
inline constexpr const char* kNotEnoughDigitsNote = "not enough digits to number all files";
// The plan's note at a file whose new name was typed by hand (the preview, --edit).
inline constexpr const char* kTypedByHand = "typed by hand";
inline constexpr const char* kNoTemplate = "There is no template: enter the template of the new names first !";
inline constexpr const char* kBadTemplate = "The template is not valid !";
inline constexpr const char* kBadTemplateNote = "the template is not valid";
inline constexpr const char* kNoValueNote = "the file has no value for the template";

// Failures of many names told once per reason: the first name's reason, and how many more
// names failed for the same reason ("IMG_0001.JPG has no date taken (and 41 more files)").
// A reason that begins with its name is the same reason as another one whose text after
// the name is the same.
class ToldOnce {
public:
    void add(const std::string& name, const std::string& reason);
    std::vector<std::string> lines() const;

private:
    struct Told {
        std::string first;
        std::size_t more = 0;
    };
    std::vector<Told> told_;
    std::vector<std::string> causes_;  // of each of told_, for the lookup
};

inline constexpr const char* kCannotStartRun = "Cannot start the rename process !";
inline constexpr const char* kNothingChanged = ". Nothing was changed.";
// The box of a process on picked files some of which it cannot take (gone since they were
// picked, a folder ...): each with its reason, up to a screenful; nothing is renamed.
std::string picked_missing_text(const std::string& directory, const std::vector<std::string>& missing);
// Why the files of a process were gone: the second line of their box.
inline constexpr const char* kDirectoryGone = "the directory is gone";
inline constexpr const char* kCannotCreateTempFile = "Cannot create tempfile !";
inline constexpr const char* kCannotOpenTempFile = "Cannot open tempfile !";
inline constexpr const char* kCannotOpenUndoFile = "Cannot open undofile !";
inline constexpr const char* kCannotWriteUndoFile = "Cannot write undofile !";
inline constexpr const char* kDirectoryWithLineBreak =
    "The directory's path holds a line break, which the undo file cannot carry. No file was renamed.";
inline constexpr const char* kNoFileRenamed = ". No file was renamed.";
inline constexpr const char* kUndoFileIncomplete = ". The undo file may not hold every rename of this process.";
// Why a new name cannot be given: the second line of its box, the note of the rename plan.
inline constexpr const char* kLineBreakInNewName = "the new name holds a line break, which the undo file cannot carry";

// Why a file is not renamed, after its name: it is no longer the entry listed (another file,
// a directory or a link took its name), or not the contents its values were read from.
inline constexpr const char* kChangedSinceListed = " changed after it was listed";
inline constexpr const char* kChangedSinceRead = " changed after it was read";

inline std::string cannot_rename(const std::string& name)
{
    return "Cannot rename " + name + ", perhaps the file is opened by another application !";
}

// The plan's note at a name whose new name another file has: "b.txt already exists".
std::string name_taken_note(std::string_view new_name);
// The plan's note at the names a run would not reach, after why the run stops there.
std::string not_reached_note(const std::string& stop);

// What an automated run tells while another process (`holder`, 0 when unknown) holds the
// lock of the working files.
std::string waiting_for_lock(long holder);

// The done box's line of a rename process of `listed` names: "12 345 files renamed, 3
// failed, 2 unchanged", or "stopped after 12 345 of 100 000 files, ..." when the user
// stopped it; the files left out for a line break in their name after a "; ".
std::string run_summary_text(const LoopCounts& counts, std::size_t listed, std::size_t left_out);
// What a plan foresees: "1 204 to rename, 3 will fail, 2 unchanged, 5 not reached", the
// files left out after a "; ".
std::string plan_summary_text(std::size_t to_rename, std::size_t failing, std::size_t unchanged,
                              std::size_t not_reached, std::size_t left_out);

// "Cannot write undofile !" with the file and what it means on the second line.
std::string cannot_write_undo_file(const std::string& path, const std::string& what);

// What a rename process that stops here says after its `cause`: how far it came.
std::string process_stops(const std::string& cause, std::size_t renamed);

// The one box for the files of a process that were gone when their turn came: the first
// of them, and how many more after it.
std::string files_gone(const std::string& first, std::size_t others);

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

// The box of a rename process the history could not keep (its undo files stay as they are):
// "The history could not keep this rename process !" and the folder and the reason.
std::string history_not_kept(const std::string& folder, const Status& status);

// The close box's second line: the history outlives the undo-files deleted.
inline constexpr const char* kHistoryStays =
    "The history (Extra > History) keeps the last rename processes, and nimbrel --undo can still undo them.";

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
// " (and 41 more files)" after the first file's reason; empty for none.
std::string and_more_files(std::size_t more);
// "1 file", "12 345 files".
std::string files_phrase(std::size_t count);
// How far a process that stops came, for the box that says it stops: "12 files were
// renamed; "Undo last rename process" gives them back." or "no file was renamed."
std::string renamed_so_far(std::size_t renamed);
// Files the pattern matched that no rename process can take (a LF, CR or 0x1A in their
// name): "3 files with a line break in their name were left out".
std::string left_out_text(std::size_t count);

} // namespace nimbrel
