#pragma once
#include "status.h"

#include <string>
#include <string_view>

namespace nimbrel {

// The current directory, where a directory handle is asked for.
inline constexpr int kCurrentDirectory = -100;  // AT_FDCWD

// A directory entered once: later calls work through the handle, so that a directory renamed
// or swapped for another meanwhile (its path then naming another) cannot redirect them.
class DirectoryHandle {
public:
    DirectoryHandle() = default;
    ~DirectoryHandle();
    DirectoryHandle(DirectoryHandle&& other) noexcept;
    DirectoryHandle& operator=(DirectoryHandle&& other) noexcept;

    // Opens `path` (relative to the current directory) as a directory, never through a
    // symbolic link in its last part; ENOTDIR or ELOOP where one or something else stands.
    Status open(const std::string& path);
    void close();
    bool is_open() const { return fd_ >= 0; }
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

// Renames old_name to new_name in `directory` (a handle's fd, or kCurrentDirectory), never replacing another entry
// (file or directory, hidden or not). Same name: succeeds, changes nothing. The same entry
// in another letter case (a case-insensitive volume): the letter case changes, also on FUSE
// volumes whose inode numbers cannot tell. A name that is empty, "." or "..", or holds '/',
// is refused (EINVAL). A taken name fails with EEXIST and says which name is taken.
// On volumes that know neither renameat2's no-replace flag nor hard links (FAT and exFAT
// through FUSE) the name is checked free first and then renamed: not atomic, the best such
// a volume allows. The way that works is learned once per volume.
Status move_file(int directory, const std::string& old_name, const std::string& new_name);
// The same in the current directory.
Status move_file(const std::string& old_name, const std::string& new_name);
// The same from one folder (a handle's fd) to another of the same volume; between folders of
// two volumes EXDEV with kOtherVolume: a file is moved, never copied.
Status move_file_between(int source, const std::string& old_name, int target, const std::string& new_name);
inline constexpr std::string_view kOtherVolume = "the new folder is on another volume, and files are moved, never copied";

// Something (a file, a link, a directory) answers for `name` in `directory`.
bool entry_exists(int directory, const std::string& name);

// What move_file refuses as a name before asking the system, and why.
bool acceptable_name(std::string_view name);
inline constexpr std::string_view kRefusedName = "a file cannot have that name";

// unlink; false when it failed (callers that ignore the result may).
bool delete_file(const std::string& path);
// rename(2) of a path to another in the same folder, for the program's own files: an entry at
// `to` is replaced.
Status move_path(const std::string& from, const std::string& to);
// Something (a file, a link, a directory) answers for `path` itself.
bool path_taken(const std::string& path);
// A regular file is at `path` itself (a link there is not followed).
bool regular_file_at(const std::string& path);

// stat succeeds.
bool file_exists(const std::string& path);

// Process's current directory as a full path ("" when it cannot be read).
std::string current_directory();

// The folder of the running program's file, as a full path ("" when it cannot be read).
std::string program_folder();

// The directory was removed (it has no name left).
bool directory_gone(int directory);
bool current_directory_gone();

// A failure of a rename in `directory` that every further rename there would
// meet as well (read-only or full volume, no permission, an I/O error, a volume gone, the
// directory gone): worth one message for all, not one per file. Says so in `failure`'s
// detail where its number would mislead.
bool hits_every_rename(Status& failure, int directory = kCurrentDirectory);

// chdir; throws InputOutputError naming the directory when it cannot be entered.
void change_directory(const std::string& path);
// The error's text when `path` cannot be entered: "Cannot enter the directory "path": why".
std::string cannot_enter_text(const std::string& path, const std::string& why);

} // namespace nimbrel
