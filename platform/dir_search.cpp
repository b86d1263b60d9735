#include "dir_search.h"

#include "ascii.h"
#include "wildcard.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace nimbrel {

void list_directory(const std::string& directory, std::string_view pattern,
                    const std::function<void(std::string_view name)>& take_file,
                    const std::function<void(std::string_view name)>& take_subdirectory)
{
    DIR* dir = opendir(directory.c_str());
    if (!dir)
        return;
    const int dir_fd = dirfd(dir);
    const bool files = take_file && !pattern.empty();
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.')
            continue;
        const std::string_view view(name, std::strlen(name));
        const bool taken_if_file = files && !holds_line_break(view) && wildcard_match(pattern, view);
        unsigned char type = entry->d_type;
        if (type == DT_LNK || type == DT_UNKNOWN) {
            if (!taken_if_file && !take_subdirectory)
                continue;
            struct stat st;
            if (fstatat(dir_fd, name, &st, 0) != 0)
                continue;  // dangling link
            type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
        }
        if (type == DT_REG && taken_if_file)
            take_file(view);
        else if (type == DT_DIR && take_subdirectory)
            take_subdirectory(view);
    }
    closedir(dir);
}

void list_entry_names(const std::string& directory, const std::function<void(std::string_view name)>& take)
{
    DIR* dir = opendir(directory.c_str());
    if (!dir)
        return;
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        take(std::string_view(name, std::strlen(name)));
    }
    closedir(dir);
}

void search_directory(std::string_view pattern, const std::function<void(std::string_view name)>& take,
                      const std::string& directory)
{
    if (pattern.empty())
        return;
    list_directory(directory, pattern, take, {});
}

} // namespace nimbrel
