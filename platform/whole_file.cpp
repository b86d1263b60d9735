#include "whole_file.h"

#include "file_ops.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbrel {

namespace {

constexpr std::size_t kChunkSize = 1 << 16;

bool is_symbolic_link(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string directory_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

SaveResult failed(SaveStep step, Status status) { return {std::move(status), step}; }

Status write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? Status::from_errno() : Status::failure(EIO);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return Status::success();
}

// Makes the new file, replacing one an interrupted save left behind; never anything else
// that stands in its place.
int create_new_file(const std::string& new_path, Status& status)
{
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(new_path.c_str(), flags, 0666);
    if (fd < 0 && errno == EEXIST) {
        struct stat left;
        if (lstat(new_path.c_str(), &left) == 0 && S_ISREG(left.st_mode) && unlink(new_path.c_str()) == 0) {
            fd = ::open(new_path.c_str(), flags, 0666);
        } else {
            status = Status::failure(EEXIST, "the new file " + full_path(new_path) +
                                                 " cannot be made: something else stands in its place");
            return -1;
        }
    }
    status = fd < 0 ? Status::from_errno() : Status::success();
    return fd;
}

// Gives the new file the old one's owner where the system allows it (only root may give a
// file away; a member of the old file's group may still keep the group), then its mode; the
// mode comes second because a change of owner clears set-user-ID bits. A volume that keeps
// no owners and modes (FAT through FUSE answers ENOSYS or EPERM) has nothing to keep.
Status take_over_owner_and_mode(int fd, const struct stat& old)
{
    if (fchown(fd, old.st_uid, old.st_gid) != 0)
        (void)!fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    if (fchmod(fd, old.st_mode & 07777) == 0 || errno == ENOSYS || errno == EPERM)
        return Status::success();
    return Status::from_errno();
}

} // namespace

Status read_file_bytes(const std::string& path, std::string& bytes, Links links)
{
    bytes.clear();
    Status status;
    const int fd = open_regular_file(path, O_RDONLY, links, status);
    if (fd < 0)
        return status;
    struct stat st;
    if (fstat(fd, &st) == 0 && st.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(st.st_size) + kChunkSize);
    for (;;) {
        const std::size_t had = bytes.size();
        bytes.resize(had + kChunkSize);
        const ssize_t n = ::read(fd, bytes.data() + had, kChunkSize);
        bytes.resize(had + static_cast<std::size_t>(n > 0 ? n : 0));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            status = Status::from_errno();
            bytes.clear();
        }
        if (n <= 0)
            break;
    }
    ::close(fd);
    return status;
}

std::string new_file_path(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "." + name + ".nimbrel-new";
}

SaveResult save_file_atomically(const std::string& path, std::string_view bytes, Links links)
{
    // The old file must be a regular one (or none at all); it hands on its owner and mode.
    struct stat old;
    bool has_old = false;
    Status status;
    const int old_fd = open_regular_file(path, O_RDONLY, links, status);
    if (old_fd >= 0) {
        has_old = fstat(old_fd, &old) == 0;
        if (!has_old)
            status = Status::from_errno();
        ::close(old_fd);
        if (!has_old)
            return failed(SaveStep::Create, status);
    } else if (status.error != ENOENT) {
        return failed(SaveStep::Create, status);
    } else if (is_symbolic_link(path)) {
        return failed(SaveStep::Create, Status::failure(ENOENT, "it is a symbolic link to a file that does not exist"));
    }

    // A link stays a link: the file it points to is replaced, in its own directory.
    std::string target = path;
    if (links == Links::Follow && is_symbolic_link(path)) {
        char resolved[PATH_MAX];
        if (!realpath(path.c_str(), resolved))
            return failed(SaveStep::Create, Status::from_errno());
        target = resolved;
    }
    // The rename would replace a file that is not to be written (read-only, or on a
    // read-only volume); writing it in place would have failed.
    if (has_old && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return failed(SaveStep::Create, Status::from_errno());

    const std::string new_path = new_file_path(target);
    const int fd = create_new_file(new_path, status);
    if (fd < 0)
        return failed(SaveStep::Create, status);
    if (has_old)
        status = take_over_owner_and_mode(fd, old);
    if (!status.ok()) {
        ::close(fd);
        unlink(new_path.c_str());
        return failed(SaveStep::Create, status);
    }

    status = write_all(fd, bytes);
    if (status.ok() && fsync(fd) != 0)
        status = Status::from_errno();
    if (::close(fd) != 0 && status.ok())
        status = Status::from_errno();
    if (status.ok() && std::rename(new_path.c_str(), target.c_str()) != 0)
        status = Status::from_errno();
    if (!status.ok()) {
        unlink(new_path.c_str());
        return failed(SaveStep::Write, status);
    }

    // The rename itself reaches the disk with the directory. The file is in place by now
    // whatever this says, and some file systems cannot sync a directory at all.
    const int directory = ::open(directory_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        (void)!fsync(directory);
        ::close(directory);
    }
    return {};
}

std::string full_path(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    const std::string directory = current_directory();
    if (directory.empty())
        return path;
    return directory.back() == '/' ? directory + path : directory + "/" + path;
}

} // namespace nimbrel
