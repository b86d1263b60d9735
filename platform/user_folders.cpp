#include "user_folders.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

namespace nimbrel {

namespace {

// An XDG variable counts only when it holds an absolute path.
std::string base_of(const char* variable, const char* under_home)
{
    if (const char* value = std::getenv(variable); value && value[0] == '/')
        return value;
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return std::string(home) + under_home;
    return {};
}

Status make_folder(const std::string& path)
{
    // Parents first, each made when missing; `path` has no trailing '/', so that lstat sees
    // a link in its last part.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return Status::from_errno();
        if (slash == std::string::npos)
            break;
    }
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return Status::from_errno();
    if (S_ISLNK(st.st_mode))
        return Status::failure(ELOOP, "it is a symbolic link");
    if (!S_ISDIR(st.st_mode))
        return Status::failure(ENOTDIR);
    return Status::success();
}

} // namespace

UserFolderPath user_folder(UserFolder which, bool make)
{
    std::string base = which == UserFolder::Config ? base_of("XDG_CONFIG_HOME", "/.config")
                                                   : base_of("XDG_STATE_HOME", "/.local/state");
    if (base.empty())
        return {{}, Status::failure(ENOENT, "no home folder is known (HOME is not set)")};
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    UserFolderPath folder{base + "/nimbrel/", Status::success()};
    if (make)
        folder.status = make_folder(base + "/nimbrel");
    return folder;
}

} // namespace nimbrel
