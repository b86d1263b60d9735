#pragma once
// The kind of file system that holds a folder, as far as its names go: the volumes of the
// other desktop systems (FAT, exFAT, NTFS, a Windows share) refuse names that Linux
// volumes take. Read from statfs and, for a volume served through FUSE, from the mount table.
#include <cstddef>
#include <string>
#include <string_view>

namespace nimbrel {

enum class FileSystemKind {
    Other,  // ext4, btrfs, xfs, tmpfs...: any byte but '/' and NUL
    Fat,    // vfat, msdos, FAT through FUSE
    Exfat,  // the kernel's exfat, exfat-fuse
    Ntfs,   // ntfs3, ntfs-3g through FUSE
    Smb,    // a share mounted with cifs
};

struct FileSystem {
    FileSystemKind kind = FileSystemKind::Other;
    std::size_t name_max = 255;  // the longest name the system takes, as pathconf tells it
};

// "FAT", "exFAT", "NTFS", "SMB"; "this volume" for every other kind.
const char* file_system_name(FileSystemKind kind);

// The kind from statfs's f_type and the mount table's type of the volume ("fuse.fusefat",
// "fuseblk"); `device_type`: what the block device behind a FUSE volume holds, where the
// mount table does not say ("ntfs", "exfat", "vfat"; empty when unknown).
FileSystemKind file_system_kind(unsigned long magic, std::string_view mount_type, std::string_view device_type = {});

// The file system that holds `directory` (a directory's fd, or AT_FDCWD for the current
// directory). A volume that cannot be asked counts as Other with 255 bytes.
FileSystem file_system_of(int directory);
FileSystem file_system_of(const std::string& path);

} // namespace nimbrel
