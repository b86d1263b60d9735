/*
 * Looks at directory entries with fstatat and fstatfs to tell whether a name still holds the file
 * a rename expects. look_at_entry records the entry's own type, size and modification time, and
 * its device and inode only when asked. entry_change compares such a look with an ExpectedEntry,
 * and follows a link through content_stamp only when contents were read. inode_numbers_last uses
 * the volume's statfs type to decide whether identities are worth recording.
 */
#include "entry_identity.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>

namespace nimbrel {

namespace {

EntryType type_of(mode_t mode)
{
    if (S_ISREG(mode))
        return EntryType::Regular;
    if (S_ISLNK(mode))
        return EntryType::Link;
    if (S_ISDIR(mode))
        return EntryType::Directory;
    return EntryType::Other;
}

std::int64_t nanoseconds(const struct timespec& time)
{
    // 2 s and 5 ns give 2000000005.
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// statfs's f_type of the volumes whose inode numbers last (linux/magic.h).
constexpr unsigned long kLastingInodeNumbers[] = {
    0xEF53,      // ext2, ext3, ext4
    0x58465342,  // XFS
    0x9123683E,  // Btrfs
    0xF2F52010,  // F2FS
    0x01021994,  // tmpfs
    0x858458F6,  // ramfs
    0x3153464A,  // JFS
    0x52654973,  // ReiserFS
    0x2FC12FC1,  // ZFS
    0xCA451A4E,  // bcachefs
};

} // namespace

EntryLook look_at_entry(int directory, const std::string& name, bool identities)
{
    EntryLook look;
    struct stat st;
    if (name.empty() || fstatat(directory, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        // An empty name is reported as ENOENT without calling fstatat.
        look.error = name.empty() ? ENOENT : errno;
        return look;
    }
    look.type = type_of(st.st_mode);
    look.stamp = {static_cast<std::int64_t>(st.st_size), nanoseconds(st.st_mtim)};
    if (identities)
        look.identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    return look;
}

ContentStamp content_stamp(int directory, const std::string& name)
{
    struct stat st;
    if (fstatat(directory, name.c_str(), &st, 0) != 0)
        return {};
    return {static_cast<std::int64_t>(st.st_size), nanoseconds(st.st_mtim)};
}

bool inode_numbers_last(int directory)
{
    struct statfs volume;
    if (fstatfs(directory, &volume) != 0)
        return false;
    for (const unsigned long kind : kLastingInodeNumbers)
        if (static_cast<unsigned long>(volume.f_type) == kind)
            return true;
    return false;
}

EntryChange entry_change(int directory, const std::string& name, const ExpectedEntry& expected,
                         const EntryLook& look)
{
    // Which kind of change to report depends on whether the file's contents were read.
    const EntryChange other = expected.read.known() ? EntryChange::SinceRead : EntryChange::SinceListed;
    if (!look.found())
        return EntryChange::None;  // gone: the rename says so itself
    if (expected.type != EntryType::Unknown && look.type != expected.type)
        return other;
    // Identities are compared only when both are known, so a volume without lasting inode numbers
    // skips this check.
    if (expected.identity.known() && look.identity.known() && look.identity != expected.identity)
        return other;
    if (expected.read.known()) {
        // A link's own stamp describes the link itself, so for a link the stamp is taken from its
        // target, which is what a read would have seen.
        const ContentStamp now = look.type == EntryType::Link ? content_stamp(directory, name) : look.stamp;
        if (now != expected.read)
            return EntryChange::SinceRead;
    }
    return EntryChange::None;
}

} // namespace nimbrel
