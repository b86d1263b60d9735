#include "picked_files.h"

#include "ascii.h"
#include "beneath.h"
#include "status.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>
#include <cstdlib>
#include <map>
#include <sys/stat.h>

namespace nimbrel {

bool PickedFiles::across_folders() const
{
    return std::any_of(paths.begin(), paths.end(),
                       [](const std::string& path) { return path.find('/') != std::string::npos; });
}

bool PickedFiles::holds(std::string_view path) const
{
    const auto found = std::lower_bound(paths.begin(), paths.end(), path,
                                        [](const std::string& held, std::string_view wanted) { return held < wanted; });
    return found != paths.end() && *found == path;
}

std::vector<std::string> PickedFiles::folders() const
{
    std::vector<std::string> found;
    for (const std::string& path : paths)
        found.emplace_back(folder_part(path));
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

namespace {

// The part of `folder` that `root` and it share, component by component.
std::string shared_folder(const std::string& root, const std::string& folder)
{
    std::size_t end = 0;
    for (std::size_t i = 0; i <= root.size() && i <= folder.size(); ++i) {
        const bool root_end = i == root.size() || root[i] == '/';
        const bool folder_end = i == folder.size() || folder[i] == '/';
        if (root_end && folder_end)
            end = i;
        if (i == root.size() || i == folder.size() || root[i] != folder[i])
            break;
    }
    return end == 0 ? std::string("/") : root.substr(0, end);
}

} // namespace

PickedFilesRead read_picked_files(const std::vector<std::string>& given)
{
    PickedFilesRead read;
    std::map<std::string, std::string> real_folders;  // as given -> without links
    std::vector<std::pair<std::string, std::string>> found;  // real folder, name
    for (const std::string& path : given) {
        const auto refuse = [&](const std::string& why) { read.refused.push_back(path + ": " + why); };
        if (path.empty() || path.back() == '/') {
            refuse("names a folder, not a file");
            continue;
        }
        const std::string name(last_part(path));
        if (name == "." || name == "..") {
            refuse("names a folder, not a file");
            continue;
        }
        std::string folder(folder_part(path));
        if (folder.empty())
            folder = path[0] == '/' ? "/" : ".";
        auto real = real_folders.find(folder);
        if (real == real_folders.end()) {
            char resolved[PATH_MAX];
            real = real_folders.emplace(folder, realpath(folder.c_str(), resolved) ? resolved : "").first;
            if (real->second.empty())  // no folder has a line break: the mark of a failure
                real->second = "\n" + (errno == ENOENT ? std::string("no such folder") : Status::from_errno().reason());
        }
        if (real->second[0] == '\n') {
            refuse(real->second.substr(1));
            continue;
        }
        struct stat st;
        const std::string whole = (real->second == "/" ? "" : real->second) + "/" + name;
        if (stat(whole.c_str(), &st) != 0) {
            refuse(errno == ENOENT ? std::string("no such file") : Status::from_errno().reason());
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            refuse("names a folder, not a file");
            continue;
        }
        if (!S_ISREG(st.st_mode)) {
            refuse("is not a regular file");
            continue;
        }
        if (name[0] == '.') {
            refuse("a hidden file (its name begins with a dot), which no rename process takes");
            continue;
        }
        if (holds_line_break(name) || holds_line_break(real->second)) {
            refuse("its path holds a line break, which the undo file cannot carry");
            continue;
        }
        found.emplace_back(real->second, name);
    }
    if (found.empty())
        return read;
    std::string root = found.front().first;
    for (const auto& [folder, name] : found)
        if (folder.compare(0, root.size(), root) != 0 || (folder.size() > root.size() && folder[root.size()] != '/' && root != "/"))
            root = shared_folder(root, folder);
    PickedFiles& files = read.files;
    files.directory = root;
    files.paths.reserve(found.size());
    const std::size_t cut = root == "/" ? 1 : root.size() + 1;
    for (const auto& [folder, name] : found)
        files.paths.push_back(folder.size() <= root.size() ? name : folder.substr(cut) + "/" + name);
    std::sort(files.paths.begin(), files.paths.end());
    files.paths.erase(std::unique(files.paths.begin(), files.paths.end()), files.paths.end());
    return read;
}

Status read_list(const std::string& path, std::string& bytes)
{
    const bool standard_input = path == "-";
    const int fd = standard_input ? 0 : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Status::from_errno();
    char buffer[65536];
    Status status;
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            status = Status::from_errno();
        if (got <= 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    if (!standard_input)
        (void)close(fd);  // read only: nothing to lose
    return status;
}

std::vector<std::string> paths_of_list(std::string_view bytes, bool nul_separated)
{
    std::vector<std::string> paths;
    const char end = nul_separated ? '\0' : '\n';
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t stop = bytes.find(end, start);
        if (stop == std::string_view::npos)
            stop = bytes.size();
        if (stop > start)
            paths.emplace_back(bytes.substr(start, stop - start));
        start = stop + 1;
    }
    return paths;
}

} // namespace nimbrel
