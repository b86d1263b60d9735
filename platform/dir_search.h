#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace nimbrel {

// Walks the entries of `directory` in the order the system returns them and hands each
// one that a rename process works on to `take`: regular files and symbolic links to
// regular files whose name matches `pattern`. Skipped: directories, hidden entries
// (leading dot), devices, sockets, FIFOs, dangling links, and names holding LF, CR or
// 0x1A (the working files cannot carry them). A directory that cannot be read gives no
// entries. The entry type is taken from the directory entry; stat only where it is
// unknown or a link. Returns how many files the pattern matched that were left out for a
// line break in their name, so that they can be told, never passed over in silence.
std::size_t search_directory(std::string_view pattern, const std::function<void(std::string_view name)>& take,
                      const std::string& directory = ".");

// One walk of `directory` for both lists of the window: what search_directory takes for
// `pattern` goes to `take_file`, the subdirectories (hidden ones left out, links to
// directories taken) to `take_subdirectory`. Either may be empty. Returns the files left out
// for a line break in their name, as search_directory does.
std::size_t list_directory(const std::string& directory, std::string_view pattern,
                    const std::function<void(std::string_view name)>& take_file,
                    const std::function<void(std::string_view name)>& take_subdirectory);

// Every entry of `directory` but "." and "..", hidden ones and directories included, in the
// order the system returns them, with whether it is a file that a rename process can take:
// a regular file or a link to one, not hidden, no LF, CR or 0x1A in its name. The pattern
// decides the rest (pattern_takes): search_directory takes exactly the entries with
// `file` whose name the pattern takes, in this order.
void list_entries(const std::string& directory, const std::function<void(std::string_view name, bool file)>& take);

// An entry as list_entries_at gives it: `file` as above, the inode number the directory
// gives, and whether the entry itself is a symbolic link.
struct ListedEntry {
    std::string_view name;
    bool file = false;
    std::uint64_t inode = 0;
    bool link = false;
};
// list_entries through the open directory `directory` (which stays open), read from its start.
void list_entries_at(int directory, const std::function<void(const ListedEntry& entry)>& take);

// Whether a rename process with `pattern` takes the file `name` (a file as list_entries
// tells it): the name is no hidden one, holds no line break and matches the pattern.
bool pattern_takes(std::string_view pattern, std::string_view name);

} // namespace nimbrel
