/*
 * Builds the list of volumes by reading the mount table line by line: it drops pseudo file system
 * types, decodes the octal escapes of each mount point, and keeps only absolute, new paths that
 * the kernel's held attributes call directories. "/" comes first and the rest follow it, sorted.
 * volume_of then picks, for a path, the longest of these roots that is the path itself or one of
 * its parent folders.
 */
#include "mounts.h"

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace nimbrel {

namespace {

bool pseudo_file_system(const std::string& type)
{
    // Types are matched by their whole name, so any fuse type other than the two listed counts as
    // a real file system.
    static const std::set<std::string> pseudo = {
        "autofs",     "binfmt_misc", "bpf",        "cgroup",     "cgroup2",  "configfs", "debugfs",
        "devpts",     "devtmpfs",    "efivarfs",   "fusectl",    "hugetlbfs", "mqueue",  "nsfs",
        "proc",       "pstore",      "ramfs",      "rpc_pipefs", "securityfs", "selinuxfs", "squashfs",
        "sysfs",      "tmpfs",       "tracefs",    "fuse.gvfsd-fuse", "fuse.portal", "nfsd"};
    return pseudo.count(type) != 0;
}

// The table writes a blank, a tab, a line feed and a backslash as \040, \011, \012, \134.
std::string unescaped(const std::string& field)
{
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Only a backslash followed by three octal digits is decoded: "\040" gives 0*64 + 4*8 + 0
        // = 32, a blank. A backslash with fewer digits after it is kept as it stands.
        if (field[i] == '\\' && i + 3 < field.size() &&
            std::all_of(field.begin() + static_cast<long>(i) + 1, field.begin() + static_cast<long>(i) + 4,
                        [](char c) { return c >= '0' && c <= '7'; })) {
            text += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            text += field[i];
        }
    }
    return text;
}

// A directory, asked without waking the file system: the attributes the kernel already
// holds for the mount's root answer it.
bool is_directory_without_waiting(const std::string& path)
{
    struct statx st;
    // A link at the mount point is not followed, and a failed call counts as no directory.
    if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC | AT_NO_AUTOMOUNT, STATX_TYPE, &st) !=
        0)
        return false;
    return S_ISDIR(st.stx_mode);
}

} // namespace

std::vector<std::string> mounted_roots(const std::string& mount_table)
{
    std::vector<std::string> roots{"/"};
    std::ifstream table(mount_table);
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string device, point, type;
        // A line with fewer than three fields is skipped.
        if (!(fields >> device >> point >> type) || pseudo_file_system(type))
            continue;
        const std::string root = unescaped(point);
        // The list starts with "/", so a table line for "/" or a point mounted twice adds nothing.
        if (root.empty() || root[0] != '/' || std::find(roots.begin(), roots.end(), root) != roots.end())
            continue;
        if (is_directory_without_waiting(root))
            roots.push_back(root);
    }
    // Sorting starts after the first entry, so "/" stays in front.
    std::sort(roots.begin() + 1, roots.end());
    return roots;
}

std::string volume_of(const std::vector<std::string>& roots, const std::string& path)
{
    std::string best;
    for (const std::string& root : roots) {
        // The check on the next character keeps "/mnt/a" from holding "/mnt/ab". For "/mnt/a/x"
        // with roots "/" and "/mnt/a", both hold it and the longer one wins.
        const bool holds = root == "/" ? !path.empty() && path[0] == '/'
                                       : path.compare(0, root.size(), root) == 0 &&
                                             (path.size() == root.size() || path[root.size()] == '/');
        if (holds && root.size() > best.size())
            best = root;
    }
    return best;
}

} // namespace nimbrel
