#pragma once
// The texts of the undo's and the description conversion's boxes.
#include "platform/whole_file.h"

#include <cstddef>
#include <string>

namespace nimbrel {

inline constexpr const char* kNothingToUndo = "Nothing to undo !";
// The second line of kNothingToUndo where the history holds no process to undo.
inline constexpr const char* kHistoryEmpty = "the history holds no rename process to undo";
inline constexpr const char* kCannotUndo = "Cannot undo the last rename process !";
// Why the pairs of one box failed, after "...and 12 more pairs whose ".
inline constexpr const char* kOldNameTaken = "old name was taken";
inline constexpr const char* kNewNameGone = "new name was gone";
inline constexpr const char* kFileChanged = "new name is another file's now";
inline constexpr const char* kNamesNoFileHas = "names no file can have";
// The second line of a pair whose file neither of its names holds any more.
inline constexpr const char* kFileGone = "the file is gone";
// A pair that no rename process wrote: a name in it no file can have.
inline constexpr const char* kDamagedPair = "The undo file holds a pair of names that no rename made !";
// The end of the done line where the description copy was put back without a question.
inline constexpr const char* kDescriptionsPutBack = "; the description file was put back as it was before its conversion";
inline constexpr const char* kUndoDescriptionsTitle = "Request";
inline constexpr const char* kUndoDescriptionsQuestion = "Do you wish to undo the ACDC-filedescriptions, too ?";

inline constexpr const char* kNothingToConvert = "Nothing to do !";
inline constexpr const char* kCannotOpenDescriptions = "Cannot open the description file !";
inline constexpr const char* kCannotOpenDescriptionsForOutput = "Cannot open the description file for output!";
inline constexpr const char* kCannotWriteDescriptions = "Cannot write the description file !";
inline constexpr const char* kUnchangeableDescriptions =
    "The description file is not in a format this program can change !";

inline constexpr const char* kCannotOpenSource = "Cannot open the source-file !";
inline constexpr const char* kCannotOpenDestination = "Cannot open the destination-file !";
inline constexpr const char* kCannotWriteDestination = "Cannot write the destination-file !";

// "Cannot rename b.txt to a.txt, perhaps the file is opened by another application !"
std::string cannot_rename_back(const std::string& from, const std::string& to);

// The box of a file that could not be saved: `cannot_open` or `cannot_write` by the step
// that failed, and the file (`full_path`) and the reason on a second line.
std::string save_failed(const SaveResult& saved, const char* cannot_open, const char* cannot_write,
                        const std::string& full_path);

// The second line of kCannotUndo when the undo file's directory is no longer the one the
// files were renamed in.
std::string undo_directory_replaced(const std::string& directory);

// The second line of a rename back whose file another file replaced under the new name:
// "Hol_0001.jpg is another file now than the one renamed".
std::string another_file_now(const std::string& new_name);
// The second line of kDamagedPair: which pair, and that it is passed over.
std::string damaged_pair(const std::string& new_name, const std::string& old_name);
// The end of the done line of an undo that keeps pairs it could not undo: "; the undo file
// keeps the 150 pairs not undone, the undo given again does the rest".
std::string pairs_kept(std::size_t kept);
// "; 2 folders it made are not empty and stay (2026/07 and 1 more)".
std::string folders_not_empty(std::size_t count, const std::string& first);
// "Cannot remove the folder "2026/07" that the rename process made !"
std::string cannot_remove_folder(const std::string& folder);
// The description conversion of a process across folders.
inline constexpr const char* kDescriptionsAcrossFolders =
    "the last rename process renamed across folders, and a description file describes one folder";
// The box of an undo the history's entry could not follow: "The history could not follow
// the undo !", the entry's folder and the reason.
std::string history_not_followed(const std::string& entry, const Status& status);
// The second line of "Nothing to undo !" where there is no undo file (a run from a terminal).
std::string no_undo_file(const std::string& path);

// What the undo's listing foresees: "1 204 to rename back in /home/me/Photos"; with pairs
// it passes over, "1 204 to rename back, 12 back already, 2 unchanged, 1 will fail in ...".
std::string undo_plan_summary(std::size_t to_rename, std::size_t back, std::size_t unchanged, std::size_t failing,
                              const std::string& directory);

// The box of a rename back that every later one would fail alike: the undo stops, and
// `renamed_back` files got their names back.
std::string undo_stops(const std::string& box, std::size_t renamed_back);

} // namespace nimbrel
