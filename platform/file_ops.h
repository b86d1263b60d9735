#pragma once
#include "status.h"

#include <string>

namespace nimbrel {

// Renames old_name to new_name in the current directory, never replacing another entry.
// Same name: succeeds, changes nothing. New name the very same file (same device and
// inode, as a change of letter case on a case-insensitive volume): plain rename.
// A name that is empty, "." or "..", or holds '/', is refused (EINVAL). A taken name
// fails with EEXIST and says which name is taken.
Status move_file(const std::string& old_name, const std::string& new_name);

// unlink; false when it failed (callers that ignore the result may).
bool delete_file(const std::string& path);

// stat succeeds.
bool file_exists(const std::string& path);

// Process's current directory as a full path ("" when it cannot be read).
std::string current_directory();

// chdir; throws InputOutputError naming the directory when it cannot be entered.
void change_directory(const std::string& path);

} // namespace nimbrel
