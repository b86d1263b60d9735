#pragma once
// Paths beneath a chosen directory ("DCIM/100CANON/IMG_0001.JPG"), for a rename process across
// its folders: every folder on the way is opened from the directory's handle, never through
// a symbolic link and never above it, so that a folder swapped for a link to elsewhere
// cannot redirect a rename. A bare name is the directory's own entry.
#include "entry_identity.h"
#include "status.h"

#include <string>
#include <string_view>

namespace nimbrel {

// The folder part of `path` (up to its last '/', without it; empty for a bare name) and
// its last part.
std::string_view folder_part(std::string_view path);
std::string_view last_part(std::string_view path);
// Every part of `path` a name a file can have (not empty, "." or "..").
bool acceptable_path(std::string_view path);

// A folder beneath `root` (a directory's fd), opened without following a symbolic link in
// any part (openat2 with RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS, or a walk of
// openat(O_NOFOLLOW | O_DIRECTORY) where the kernel lacks openat2). The empty folder is
// `root` itself, not opened again. A link on the way fails with ELOOP or ENOTDIR, a part
// "." or ".." or empty with EINVAL.
class FolderBeneath {
public:
    FolderBeneath() = default;
    ~FolderBeneath();
    FolderBeneath(const FolderBeneath&) = delete;
    FolderBeneath& operator=(const FolderBeneath&) = delete;

    [[nodiscard]] Status open(int root, std::string_view folder);
    int fd() const { return fd_; }

private:
    void close();
    int own_ = -1;  // the handle opened here, where the folder is not `root`
    int fd_ = -1;
};

// The entry `path` names beneath `root`: its folder opened, and its last part there.
struct PathBeneath {
    FolderBeneath folder;
    std::string name;

    [[nodiscard]] Status open(int root, std::string_view path);
    int fd() const { return folder.fd(); }
};

// move_file_between for two paths beneath `root`: never replacing, never leaving it.
[[nodiscard]] Status move_beneath(int root, const std::string& from, const std::string& to);
// Makes the folder `folder` beneath `root` (its parent must be there); EEXIST where
// something has the name.
[[nodiscard]] Status make_folder_beneath(int root, std::string_view folder);
// Removes the folder `folder` beneath `root` where it is empty (ENOTEMPTY otherwise); a link
// in its place is not a folder (ENOTDIR).
[[nodiscard]] Status remove_folder_beneath(int root, std::string_view folder);
// What answers for `path` beneath `root` now (error ENOENT/ELOOP/ENOTDIR where its folder
// cannot be reached).
EntryLook look_beneath(int root, std::string_view path, bool identities);

} // namespace nimbrel
