#include "dir_search.h"

#include "wildcard.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace nimbrel {

namespace {

bool carries_line_breaks(const char* name)
{
    for (const char* c = name; *c; ++c)
        if (*c == '\n' || *c == '\r' || *c == '\x1a')
            return true;
    return false;
}

} // namespace

void search_directory(std::string_view pattern, const std::function<void(std::string_view name)>& take,
                      const std::string& directory)
{
    if (pattern.empty())
        return;
    DIR* dir = opendir(directory.c_str());
    if (!dir)
        return;
    const int dir_fd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' || carries_line_breaks(name))
            continue;
        const std::string_view view(name, std::strlen(name));
        if (!wildcard_match(pattern, view))
            continue;
        bool regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat st;
            regular = fstatat(dir_fd, name, &st, 0) == 0 && S_ISREG(st.st_mode);
        }
        if (regular)
            take(view);
    }
    closedir(dir);
}

} // namespace nimbrel
