#pragma once
#include <string>

namespace nimbrel {

// The per-user private folder "nimbrel-<uid>/" inside $TMPDIR (when that is an absolute
// path) or /tmp, with a trailing '/'. Created with mode 0700 when missing. Throws
// PlatformError, naming the folder, when it is a symbolic link, not a directory, owned
// by someone else or writable by others; nothing is then ever written there.
std::string private_temp_dir();

// The same checks on a given folder (created when missing); used by private_temp_dir.
std::string ensure_private_dir(const std::string& path);

} // namespace nimbrel
