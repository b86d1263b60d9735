#pragma once
#include "entry_identity.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// An entry as the listing gives it, without a stat: its inode number (as the volume tells
// it, which only volumes that keep their numbers make the file's, see inode_numbers_last)
// and its own type (a link is a Link; Unknown where the volume does not say).
// list_entries_at gives the name and `file` as list_entries tells it; the other readings give
// only what follows the name.
struct ListedEntry {
    std::string_view name;
    bool file = false;
    std::uint64_t inode = 0;
    EntryType type = EntryType::Unknown;
};
// search_directory with each file's entry as listed.
std::size_t search_directory_entries(std::string_view pattern,
                                     const std::function<void(std::string_view name, const ListedEntry& entry)>& take,
                                     const std::string& directory = ".");

// Every entry of `directory` (a handle's fd; hidden ones included, "." and ".." not) with its
// entry as listed, in the order the system returns them.
void read_entries(int directory, const std::function<void(std::string_view name, const ListedEntry& entry)>& take);

// A second reading of a directory, for a process that renames its files in the order the
// directory listed them: a chunk of entries at a time, just ahead of the renames, so that
// the entry under each name is known as the directory lists it moments before its rename,
// without a call of its own (a look at each file costs a fifth of the renames where a call
// costs a microsecond or more, as on virtual machines). find() says none where the reading
// does not hold the name (another order, a name another program removed or added), where the
// chunk that holds it was read longer than `max_age` ago (a slow run; told by the system's
// coarse clock, which costs a tenth of the precise one and lags it by a tick of a few ms), or
// where the volume tells neither inode numbers that last nor types: the caller then looks at
// the entry itself.
class ListingAhead {
public:
    // `directory`: a handle's fd; the reading starts at the directory's first entry.
    ListingAhead(int directory, std::chrono::nanoseconds max_age, bool inode_numbers_last);
    ~ListingAhead();
    ListingAhead(const ListingAhead&) = delete;
    ListingAhead& operator=(const ListingAhead&) = delete;

    std::optional<ListedEntry> find(std::string_view name);

private:
    struct Entry {
        std::string_view name;  // in the chunk's bytes
        ListedEntry listed;
    };
    struct Chunk {
        std::vector<char> bytes;
        std::vector<Entry> entries;
        std::chrono::nanoseconds read_at{0};  // on the coarse clock
    };
    // Reads the next chunk in place of the older one; false at the end or on an error.
    bool read_chunk();
    // The entry `name` from the cursor on, in the older chunk and then the newer one.
    const Entry* seek(std::string_view name);

    int fd_ = -1;
    std::chrono::nanoseconds max_age_;
    bool usable_ = true;
    bool inode_numbers_last_ = false;
    Chunk chunks_[2];
    int older_ = 0;              // chunks_[older_] was read before chunks_[1 - older_]
    int cursor_chunk_ = 0;       // where the next search starts
    std::size_t cursor_entry_ = 0;
    int misses_ = 0;             // names not found in a row
};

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

// list_entries through the open directory `directory` (which stays open), read from its start.
void list_entries_at(int directory, const std::function<void(const ListedEntry& entry)>& take);

// Whether a rename process with `pattern` takes the file `name` (a file as list_entries
// tells it): the name is no hidden one, holds no line break and matches the pattern.
bool pattern_takes(std::string_view pattern, std::string_view name);

} // namespace nimbrel
