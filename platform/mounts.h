#pragma once
// The volumes a user can switch to: "/" and the mounted real file systems.
#include <string>
#include <vector>

namespace nimbrel {

// "/" and the mount points of real file systems in `mount_table` (the format of
// /proc/self/mounts), sorted; pseudo file systems (proc, sysfs, tmpfs, cgroups...) and
// mounts that are no directory (a file bound into a container) are left out. Reads only the
// table and the attributes the kernel holds already, so a volume that hangs (a stalled
// network share or FUSE daemon) never stops it.
std::vector<std::string> mounted_roots(const std::string& mount_table = "/proc/self/mounts");

// The root among `roots` that holds `path`: the longest one that is `path` itself or one
// of its parent folders. "" when none does.
std::string volume_of(const std::vector<std::string>& roots, const std::string& path);

} // namespace nimbrel
