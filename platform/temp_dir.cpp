/*
 * Finds or creates the per-user working folder and refuses it unless it is a real directory, owned
 * by the effective user and writable by no one else.
 */
#include "temp_dir.h"

#include "errors.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbrel {

std::string ensure_private_dir(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        // EEXIST is accepted because another process may create the folder between the lstat and
        // the mkdir; the second lstat then checks whatever is there.
        if (errno != ENOENT || (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST))
            throw PlatformError("Cannot create the temporary folder " + path + ": " + std::strerror(errno));
        if (lstat(path.c_str(), &st) != 0)
            throw PlatformError("Cannot use the temporary folder " + path + ": " + std::strerror(errno));
    }
    const char* reason = nullptr;
    if (S_ISLNK(st.st_mode))
        reason = "it is a symbolic link";
    else if (!S_ISDIR(st.st_mode))
        reason = "it is not a directory";
    else if (st.st_uid != geteuid())
        reason = "it belongs to another user";
    else if (st.st_mode & (S_IWGRP | S_IWOTH))
        reason = "others can write to it";
    if (reason)
        throw PlatformError("The temporary folder " + path + " is not safe to use (" + reason +
                            "). Nothing is written there.");
    return path + "/";
}

std::string private_temp_dir()
{
    std::string base = "/tmp";
    if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir && tmpdir[0] == '/')
        base = tmpdir;
    // Trailing slashes go so that a single separator remains: TMPDIR "/var/tmp//" gives
    // "/var/tmp/nimbrel-<uid>/", and "/" gives "/nimbrel-<uid>/".
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    if (base == "/")
        base.clear();
    return ensure_private_dir(base + "/nimbrel-" + std::to_string(geteuid()));
}

} // namespace nimbrel
