#pragma once
// Which file an entry of a directory is, so that a rename or an undo tells the very file
// from another that took its name since: its volume's device and inode numbers and its type,
// and for a file whose contents were read, their size and modification time.
#include <cstdint>
#include <string>

namespace nimbrel {

enum class EntryType : unsigned char { Unknown = 0, Regular, Link, Directory, Other };

// The file an entry names. Known only where the volume keeps inode numbers
// (inode_numbers_last): there the same numbers are the same file, across renames, unmounts
// and restarts.
struct EntryIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;  // 0: not known

    bool known() const { return inode != 0; }
    bool operator==(const EntryIdentity& other) const { return device == other.device && inode == other.inode; }
    bool operator!=(const EntryIdentity& other) const { return !(*this == other); }
};

// A file's contents as a read found them.
struct ContentStamp {
    std::int64_t size = -1;  // -1: not read
    std::int64_t modified_ns = 0;

    bool known() const { return size >= 0; }
    bool operator==(const ContentStamp& other) const { return size == other.size && modified_ns == other.modified_ns; }
    bool operator!=(const ContentStamp& other) const { return !(*this == other); }
};

// What a name in `directory` (a handle's fd) answers for now: the entry itself, a link not
// followed. `identity` is left unknown where `identities` is false (the volume does not keep
// inode numbers).
struct EntryLook {
    int error = 0;  // 0: found; lstat's errno otherwise
    EntryIdentity identity;
    EntryType type = EntryType::Unknown;
    ContentStamp stamp;  // of the entry itself (a link's own)

    bool found() const { return error == 0; }
};
EntryLook look_at_entry(int directory, const std::string& name, bool identities);

// The contents `name` leads to, a link followed; unknown when nothing can be looked at there.
ContentStamp content_stamp(int directory, const std::string& name);

// Whether the volume holding `directory` keeps its inode numbers while a file is renamed,
// forgotten by the kernel's cache, unmounted: the local Linux file systems (ext2/3/4, XFS,
// Btrfs, F2FS, tmpfs...). Not FAT and exFAT (through FUSE or the kernel: their numbers are
// made up as files are looked up), overlays (a file copied up gets another) or the rest.
bool inode_numbers_last(int directory);

// What a rename expects under the old name: the entry listed (or planned) and, where the
// file's values were read, the contents they were read from. Unknown parts are not compared.
struct ExpectedEntry {
    EntryIdentity identity;
    EntryType type = EntryType::Unknown;
    ContentStamp read;
};

enum class EntryChange { None, SinceListed, SinceRead };
// How the entry `look` found under `name` differs from `expected`: another file or another
// kind of entry (SinceListed, or SinceRead where values were read), or other contents.
EntryChange entry_change(int directory, const std::string& name, const ExpectedEntry& expected,
                         const EntryLook& look);

} // namespace nimbrel
