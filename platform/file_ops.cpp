#include "file_ops.h"

#include "errors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace nimbrel {

namespace {

bool acceptable_name(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// The new name reaches the very same entry as the old one only in letter case (a
// case-insensitive volume). Two hard links of one file are not that: a plain rename
// would report success and change nothing.
bool same_file(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    return strcasecmp(a.c_str(), b.c_str()) == 0 && lstat(a.c_str(), &sa) == 0 && lstat(b.c_str(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace

Status move_file(const std::string& old_name, const std::string& new_name)
{
    if (!acceptable_name(old_name) || !acceptable_name(new_name))
        return Status::failure(EINVAL, "a file cannot have that name");
    const auto taken = [&] { return Status::failure(EEXIST, new_name + " already exists"); };
    const auto plain_rename = [&] {
        return std::rename(old_name.c_str(), new_name.c_str()) == 0 ? Status::success() : Status::from_errno();
    };
    struct stat st;
    if (old_name == new_name)
        return lstat(old_name.c_str(), &st) == 0 ? Status::success() : Status::from_errno();
    if (renameat2(AT_FDCWD, old_name.c_str(), AT_FDCWD, new_name.c_str(), RENAME_NOREPLACE) == 0)
        return Status::success();
    const int error = errno;
    if (error == EEXIST)
        return same_file(old_name, new_name) ? plain_rename() : taken();
    if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) {
        // The volume does not know the no-replace flag: a hard link never replaces either.
        if (link(old_name.c_str(), new_name.c_str()) != 0) {
            if (errno == EEXIST)
                return same_file(old_name, new_name) ? plain_rename() : taken();
            return Status::from_errno();
        }
        if (unlink(old_name.c_str()) != 0) {
            const Status failed = Status::from_errno();
            unlink(new_name.c_str());
            return failed;
        }
        return Status::success();
    }
    return Status::failure(error);
}

bool delete_file(const std::string& path) { return unlink(path.c_str()) == 0; }

bool file_exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string current_directory()
{
    std::vector<char> buffer(4096);
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

bool current_directory_gone()
{
    struct stat st;
    return stat(".", &st) != 0 || st.st_nlink == 0;
}

bool hits_every_rename(Status& failure)
{
    switch (failure.error) {
    case EROFS:
    case ENOSPC:
    case EDQUOT:
    case EACCES:
    case EIO:
    case ENOTCONN:
    case ESTALE:
        return true;
    case ENOENT:
        if (!current_directory_gone())
            return false;
        failure.detail = "the directory is gone";
        return true;
    default:
        return false;
    }
}

void change_directory(const std::string& path)
{
    if (chdir(path.c_str()) != 0)
        throw InputOutputError("Cannot enter the directory \"" + path + "\": " + std::strerror(errno));
}

} // namespace nimbrel
