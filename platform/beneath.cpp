/*
 * Resolves slash-separated paths beneath a directory fd without following symbolic links, then
 * moves, makes, removes or looks at entries through the folder that was opened.
 * FolderBeneath::open checks every part, then tries openat2 with RESOLVE_BENEATH. Once the kernel
 * answers ENOSYS, it walks part by part with openat(O_NOFOLLOW) for the rest of the process.
 * PathBeneath splits off the last part and opens its folder, and each operation then acts on that
 * name relative to the folder's fd. Bare names skip the open and act in root directly.
 */
#include "beneath.h"

#include "file_ops.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace nimbrel {

namespace {

// Empty parts come from "a//b" or from a leading or trailing slash.
bool acceptable_part(std::string_view part) { return !part.empty() && part != "." && part != ".."; }

// The walk where the kernel has no openat2: one openat a part, none following a link.
int walk_beneath(int root, std::string_view folder)
{
    // Each intermediate folder is closed once the next one has been opened; root is never closed.
    int at = root;
    for (std::size_t start = 0;;) {
        const std::size_t end = folder.find('/', start);
        const std::string part(folder.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        const int next = openat(at, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Saved because close may change errno before it is reported.
        const int error = errno;
        if (at != root)
            ::close(at);
        if (next < 0) {
            errno = error;
            return -1;
        }
        at = next;
        // The last folder's fd is handed to the caller, who must close it.
        if (end == std::string_view::npos)
            return at;
        start = end + 1;
    }
}

} // namespace

std::string_view folder_part(std::string_view path)
{
    // "a/b/c.jpg" gives "a/b" and "c.jpg"; a bare "c.jpg" gives an empty folder; "a/" gives an
    // empty last part.
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

std::string_view last_part(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool acceptable_path(std::string_view path)
{
    // "a//b", "a/", "../x" and the empty path all give false.
    for (std::size_t start = 0;;) {
        const std::size_t end = path.find('/', start);
        if (!acceptable_part(path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start)))
            return false;
        if (end == std::string_view::npos)
            return true;
        start = end + 1;
    }
}

FolderBeneath::~FolderBeneath() { close(); }

void FolderBeneath::close()
{
    // Only own_ is closed, because fd_ may be a borrowed root.
    if (own_ >= 0)
        ::close(own_);
    own_ = fd_ = -1;
}

Status FolderBeneath::open(int root, std::string_view folder)
{
    // Reopening releases the previous handle first.
    close();
    if (folder.empty()) {
        // Root is borrowed and own_ stays -1, so the destructor never closes root.
        fd_ = root;
        return Status::success();
    }
    // The parts are checked before any system call, so both the openat2 path and the walk refuse
    // the same names with EINVAL.
    for (std::size_t start = 0;;) {
        const std::size_t end = folder.find('/', start);
        if (!acceptable_part(folder.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start)))
            return Status::failure(EINVAL, "a folder's name is empty, \".\" or \"..\"");
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    // Static, so it is shared by every FolderBeneath in the process.
    static bool no_openat2 = false;
    int fd = -1;
    if (!no_openat2) {
        open_how how{};
        how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        const std::string path(folder);
        // openat2 gives EAGAIN when a RESOLVE_BENEATH lookup raced with a rename, so the call is
        // repeated until it gives another answer.
        do
            fd = static_cast<int>(syscall(SYS_openat2, root, path.c_str(), &how, sizeof how));
        while (fd < 0 && errno == EAGAIN);
        if (fd < 0 && errno == ENOSYS)
            no_openat2 = true;
    }
    // This also covers the very call that first met ENOSYS.
    if (no_openat2)
        fd = walk_beneath(root, folder);
    if (fd < 0)
        return Status::from_errno();
    own_ = fd_ = fd;
    return Status::success();
}

Status PathBeneath::open(int root, std::string_view path)
{
    // "DCIM/x.jpg" gives the name "x.jpg" in the folder "DCIM"; the name is set even when the open
    // fails.
    name.assign(last_part(path));
    return folder.open(root, folder_part(path));
}

Status move_beneath(int root, const std::string& from, const std::string& to)
{
    // Two bare names are moved within root with no extra opens.
    if (from.find('/') == std::string::npos && to.find('/') == std::string::npos)
        return move_file(root, from, to);
    PathBeneath source, target;
    if (Status opened = source.open(root, from); !opened)
        return opened;
    if (Status opened = target.open(root, to); !opened)
        return opened;
    return move_file_between(source.fd(), source.name, target.fd(), target.name);
}

Status make_folder_beneath(int root, std::string_view folder)
{
    PathBeneath at;
    if (Status opened = at.open(root, folder); !opened)
        return opened;
    // The new folder's own name must pass acceptable_name, otherwise the call fails with EINVAL.
    if (!acceptable_name(at.name))
        return Status::failure(EINVAL, std::string(kRefusedName));
    return mkdirat(at.fd(), at.name.c_str(), 0777) == 0 ? Status::success() : Status::from_errno();
}

Status remove_folder_beneath(int root, std::string_view folder)
{
    PathBeneath at;
    if (Status opened = at.open(root, folder); !opened)
        return opened;
    if (!acceptable_name(at.name))
        return Status::failure(EINVAL, std::string(kRefusedName));
    struct stat st;
    // AT_SYMLINK_NOFOLLOW makes a link in the folder's place stat as a link, which then fails with
    // ENOTDIR.
    if (fstatat(at.fd(), at.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return Status::from_errno();
    if (!S_ISDIR(st.st_mode))
        return Status::failure(ENOTDIR);
    // AT_REMOVEDIR removes only an empty directory.
    return unlinkat(at.fd(), at.name.c_str(), AT_REMOVEDIR) == 0 ? Status::success() : Status::from_errno();
}

EntryLook look_beneath(int root, std::string_view path, bool identities)
{
    if (path.find('/') == std::string_view::npos)
        return look_at_entry(root, std::string(path), identities);
    PathBeneath at;
    // A folder that cannot be opened gives a look with only its error set.
    if (const Status opened = at.open(root, path); !opened) {
        EntryLook look;
        look.error = opened.error;
        return look;
    }
    return look_at_entry(at.fd(), at.name, identities);
}

} // namespace nimbrel
