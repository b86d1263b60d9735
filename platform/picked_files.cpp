/*
 * Turns typed paths into one root folder and the files' paths beneath it. read_picked_files
 * resolves each distinct folder once, refuses paths whose folder or name cannot be taken, and
 * narrows the root to the folder that all accepted files share. It then writes each file as its
 * folder's path beneath the root plus its name, sorted and each once; the lookups on PickedFiles
 * rely on that byte order. The other helpers read and split a list of paths, build a file's whole
 * path, and check the file itself.
 */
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
#include <unordered_map>
#include <sys/stat.h>

namespace nimbrel {

bool PickedFiles::across_folders() const
{
    // Files in the directory itself are stored as bare names, so only a file in a subfolder holds
    // a '/'.
    return std::any_of(paths.begin(), paths.end(),
                       [](const std::string& path) { return path.find('/') != std::string::npos; });
}

std::size_t PickedFiles::position(std::string_view path) const
{
    // A binary search, which is correct only because paths are sorted and hold each entry once.
    const auto found = std::lower_bound(paths.begin(), paths.end(), path,
                                        [](const std::string& held, std::string_view wanted) { return held < wanted; });
    return found != paths.end() && *found == path ? static_cast<std::size_t>(found - paths.begin()) : kNotPicked;
}

std::vector<std::string> PickedFiles::folders() const
{
    std::vector<std::string> found;
    for (const std::string& path : paths)
        found.emplace_back(folder_part(path));
    // Sorting before unique leaves each folder once, in byte order.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

namespace {

// The part of `folder` that `root` and it share, component by component.
std::string shared_folder(const std::string& root, const std::string& folder)
{
    // `end` keeps the last index where both strings end a component together. Example: "/a/b" and
    // "/a/c" both end one at 2, then differ at 3, giving "/a"; "/a" and "/ab" share only index 0,
    // giving "/".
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
    // Each folder once, its path without links; the files themselves are not looked at
    // here: the reading of their folders finds them (see refusal_of_picked).
    struct Folder {
        std::string real;
        std::string failure;
        bool holds_found = false;
    };
    std::vector<Folder> folders;
    // The keys view strings held in `given`, which lives for the whole call.
    std::unordered_map<std::string_view, std::size_t> folder_of;  // as given
    std::vector<std::pair<std::size_t, std::string_view>> found;  // folder, name
    found.reserve(given.size());
    for (const std::string& path : given) {
        const auto refuse = [&](const std::string& why) { read.refused.push_back(path + ": " + why); };
        const std::string_view name = last_part(path);  // the path's end: its NUL follows
        // An empty last part, ".", or ".." names a folder by its form alone.
        if (name.empty() || name == "." || name == "..") {
            refuse("names a folder, not a file");
            continue;
        }
        std::string_view folder_given = folder_part(path);
        // An empty folder part means "/" for an absolute path and the working directory otherwise.
        if (folder_given.empty())
            folder_given = path[0] == '/' ? std::string_view("/") : std::string_view(".");
        auto known = folder_of.find(folder_given);
        if (known == folder_of.end()) {
            Folder folder;
            const std::string named(folder_given);
            char resolved[PATH_MAX];
            // Only the folder is resolved, so a link that is the file's own name stays a link. A
            // failure is stored, so later paths in the same folder get the same refusal without
            // another call.
            if (!realpath(named.c_str(), resolved))
                folder.failure = errno == ENOENT ? std::string("no such folder") : Status::from_errno().reason();
            else
                folder.real = resolved;
            known = folder_of.emplace(folder_given, folders.size()).first;
            folders.push_back(std::move(folder));
        }
        const Folder& folder = folders[known->second];
        if (!folder.failure.empty()) {
            refuse(folder.failure);
            continue;
        }
        // This comes after the folder check, so a path in an unreachable folder is refused for its
        // folder first.
        if (name[0] == '.') {
            refuse("a hidden file (its name begins with a dot), which no rename process takes");
            continue;
        }
        // The resolved folder is checked as well, since links in the typed path may lead through a
        // name holding a line break.
        if (holds_line_break(name) || holds_line_break(folder.real)) {
            refuse("its path holds a line break, which the undo file cannot carry");
            continue;
        }
        found.emplace_back(known->second, name);
        folders[known->second].holds_found = true;
    }
    // With no accepted file, `files` stays empty and its directory "".
    if (found.empty())
        return read;
    std::string root;
    // Only folders with an accepted file narrow the root, so a folder whose files were all refused
    // does not pull it upward.
    for (const Folder& folder : folders)
        if (folder.holds_found)
            root = root.empty() ? folder.real : shared_folder(root, folder.real);
    // Each folder's path beneath the root, with its '/'.
    const std::size_t cut = root == "/" ? 1 : root.size() + 1;
    std::vector<std::string> beneath(folders.size());
    // A folder equal to the root keeps an empty prefix, so its files stay bare names.
    for (std::size_t i = 0; i < folders.size(); ++i)
        if (folders[i].holds_found && folders[i].real.size() > root.size())
            beneath[i] = folders[i].real.substr(cut) + "/";
    PickedFiles& files = read.files;
    files.directory = root;
    files.paths.reserve(found.size());
    for (const auto& [folder, name] : found) {
        std::string& path = files.paths.emplace_back();
        path.reserve(beneath[folder].size() + name.size());
        path.append(beneath[folder]).append(name);
    }
    // The same file typed through two forms of its folder, such as "." and the working directory's
    // full path, gives one path twice; unique drops the copy.
    std::sort(files.paths.begin(), files.paths.end());
    files.paths.erase(std::unique(files.paths.begin(), files.paths.end()), files.paths.end());
    return read;
}

std::string path_beneath(const std::string& directory, std::string_view path)
{
    // For the root "/" this avoids a doubled slash.
    return (directory == "/" ? std::string() : directory) + "/" + std::string(path);
}

std::string refused_lines(const std::vector<std::string>& refused)
{
    // With 13 refused paths, 10 lines are shown, then "and 3 more".
    constexpr std::size_t kShown = 10;
    std::string text;
    for (std::size_t i = 0; i < refused.size() && i < kShown; ++i)
        text += "\n" + refused[i];
    if (refused.size() > kShown)
        text += "\nand " + std::to_string(refused.size() - kShown) + " more";
    return text;
}

std::string refusal_of_picked(const std::string& directory, const std::string& path)
{
    struct stat st;
    // stat follows links, so a link to a regular file is taken as one.
    if (stat(path_beneath(directory, path).c_str(), &st) != 0)
        return errno == ENOENT ? "no such file" : Status::from_errno().reason();
    if (S_ISDIR(st.st_mode))
        return "names a folder, not a file";
    if (!S_ISREG(st.st_mode))
        return "is not a regular file";
    return {};
}

Status read_list(const std::string& path, std::string& bytes)
{
    // Standard input is read from descriptor 0 and is never closed here.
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
        // A read error is kept in `status` and ends the loop; the bytes read before it stay in
        // `bytes`. A read of 0 bytes is the end.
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
    // Empty records are skipped, so doubled or trailing separators add no path. A last record
    // without a separator is still taken.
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
