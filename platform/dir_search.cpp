#include "dir_search.h"

#include "ascii.h"
#include "wildcard.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbrel {

namespace {

// A name a rename process could take, whatever the pattern.
bool candidate_name(std::string_view name) { return !name.empty() && name[0] != '.' && !holds_line_break(name); }

// The entry's type with links followed: from the directory entry where it tells, from stat
// only for links and unknown types. DT_UNKNOWN for a dangling link.
unsigned char resolved_type(int dir_fd, const dirent* entry)
{
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
        return entry->d_type;
    struct stat st;
    if (fstatat(dir_fd, entry->d_name, &st, 0) != 0)
        return DT_UNKNOWN;
    return S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
}

} // namespace

bool pattern_takes(std::string_view pattern, std::string_view name)
{
    return candidate_name(name) && wildcard_match(pattern, name);
}

std::size_t list_directory(const std::string& directory, std::string_view pattern,
                           const std::function<void(std::string_view name)>& take_file,
                           const std::function<void(std::string_view name)>& take_subdirectory)
{
    std::size_t left_out = 0;
    DIR* dir = opendir(directory.c_str());
    if (!dir)
        return left_out;
    const int dir_fd = dirfd(dir);
    const bool files = take_file && !pattern.empty();
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.')
            continue;
        const std::string_view view(name, std::strlen(name));
        const bool taken_if_file = files && pattern_takes(pattern, view);
        const bool left_out_if_file =
            files && !taken_if_file && holds_line_break(view) && wildcard_match(pattern, view);
        if (!taken_if_file && !left_out_if_file && !take_subdirectory)
            continue;
        const unsigned char type = resolved_type(dir_fd, entry);
        if (type == DT_REG && taken_if_file)
            take_file(view);
        else if (type == DT_REG && left_out_if_file)
            ++left_out;
        else if (type == DT_DIR && take_subdirectory)
            take_subdirectory(view);
    }
    closedir(dir);
    return left_out;
}

void list_entries(const std::string& directory, const std::function<void(std::string_view name, bool file)>& take)
{
    const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    list_entries_at(fd, [&take](const ListedEntry& entry) { take(entry.name, entry.file); });
    close(fd);
}

void list_entries_at(int directory, const std::function<void(const ListedEntry& entry)>& take)
{
    // A handle of its own: closedir closes it, and the reading starts at the beginning.
    const int own = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own < 0)
        return;
    DIR* dir = fdopendir(own);
    if (!dir) {
        close(own);
        return;
    }
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        ListedEntry listed;
        listed.name = std::string_view(name, std::strlen(name));
        listed.file = candidate_name(listed.name) && resolved_type(own, entry) == DT_REG;
        listed.inode = entry->d_ino;
        listed.link = entry->d_type == DT_LNK;
        take(listed);
    }
    closedir(dir);
}

std::size_t search_directory(std::string_view pattern, const std::function<void(std::string_view name)>& take,
                             const std::string& directory)
{
    if (pattern.empty())
        return 0;
    return list_directory(directory, pattern, take, {});
}

} // namespace nimbrel
