/*
 * Finds out which kind of file system holds a directory or path, and how long a name it allows.
 * statfs's type number decides directly for volumes served by the kernel. For FUSE volumes, the
 * mount's type in /proc/self/mountinfo names the driver. Where that type is a bare "fuseblk", the
 * answer comes from udev's record of the block device, or else from the device's boot sector.
 */
#include "file_system.h"

#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace nimbrel {

namespace {

// statfs's f_type of the kinds the kernel serves itself (linux/magic.h and the drivers).
constexpr unsigned long kMsdosMagic = 0x4d44;
constexpr unsigned long kExfatMagic = 0x2011BAB0;
constexpr unsigned long kNtfsMagic = 0x5346544e;   // the old ntfs driver
constexpr unsigned long kNtfs3Magic = 0x7366746e;  // ntfs3
constexpr unsigned long kCifsMagic = 0xFF534D42;
constexpr unsigned long kSmb2Magic = 0xFE534D42;
constexpr unsigned long kSmbMagic = 0x517B;
constexpr unsigned long kFuseMagic = 0x65735546;

// Maps a driver or file-system name to a kind; any unknown name gives Other.
FileSystemKind kind_of_type(std::string_view type)
{
    if (type == "vfat" || type == "msdos" || type == "fat" || type == "fusefat")
        return FileSystemKind::Fat;
    if (type == "exfat" || type == "exfat-fuse")
        return FileSystemKind::Exfat;
    if (type == "ntfs" || type == "ntfs3" || type == "ntfs-3g" || type == "lowntfs-3g")
        return FileSystemKind::Ntfs;
    return FileSystemKind::Other;
}

struct MountEntry {
    std::string type;    // "fuse.fusefat", "fuseblk", "ext4"
    std::string source;  // "/dev/loop0"
};

// The entry of /proc/self/mountinfo for the device `device`:
// "ID PARENT MAJOR:MINOR ROOT POINT OPTIONS [TAGS...] - TYPE SOURCE OPTIONS".
MountEntry mount_entry_of(dev_t device)
{
    // The third field of each mountinfo line is the device as "MAJOR:MINOR", and it is matched
    // against `wanted`.
    std::ifstream table("/proc/self/mountinfo");
    const std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string id, parent, numbers;
        if (!(fields >> id >> parent >> numbers) || numbers != wanted)
            continue;
        // The optional tags vary in number, so the type and source are found after the " - "
        // separator rather than by field position.
        const std::size_t dash = line.find(" - ");
        if (dash == std::string::npos)
            continue;
        std::istringstream tail(line.substr(dash + 3));
        MountEntry entry;
        tail >> entry.type >> entry.source;
        return entry;
    }
    // When no line matches, the type is empty, which file_system_kind turns into Other.
    return {};
}

// What udev found on the block device ("E:ID_FS_TYPE=exfat"), readable by every user.
std::string udev_file_system(dev_t device)
{
    // One record per block device, named by 'b' followed by major:minor.
    std::ifstream data("/run/udev/data/b" + std::to_string(major(device)) + ":" + std::to_string(minor(device)));
    std::string line;
    constexpr std::string_view key = "E:ID_FS_TYPE=";
    while (std::getline(data, line))
        if (line.compare(0, key.size(), key) == 0)
            return line.substr(key.size());
    return {};
}

// The boot sector's own name of its file system, where the device can be read.
std::string boot_sector_file_system(const std::string& device)
{
    // Only an absolute device path is opened; a source such as a pseudo name is skipped.
    if (device.empty() || device[0] != '/')
        return {};
    const int fd = open(device.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return {};
    char sector[512];
    const ssize_t got = pread(fd, sector, sizeof sector, 0);
    close(fd);
    // A short read or a failed read gives no answer.
    if (got != static_cast<ssize_t>(sizeof sector))
        return {};
    const std::string_view bytes(sector, sizeof sector);
    // These are the boot sector's name fields at offsets 3, 54 and 82.
    if (bytes.substr(3, 8) == "EXFAT   ")
        return "exfat";
    if (bytes.substr(3, 8) == "NTFS    ")
        return "ntfs";
    if (bytes.substr(54, 3) == "FAT" || bytes.substr(82, 5) == "FAT32")
        return "vfat";
    return {};
}

FileSystem file_system_from(const struct statfs& volume, dev_t device, long name_max)
{
    FileSystem found;
    // When pathconf fails (-1) or reports no limit, 255 is assumed.
    found.name_max = name_max > 0 ? static_cast<std::size_t>(name_max) : 255;
    const auto magic = static_cast<unsigned long>(volume.f_type);
    if (magic != kFuseMagic) {
        found.kind = file_system_kind(magic, {});
        return found;
    }
    const MountEntry entry = mount_entry_of(device);
    std::string device_type;
    // Only a bare "fuseblk" mount consults the device; udev's record is tried first, and the boot
    // sector only when udev says nothing.
    if (entry.type == "fuseblk") {
        device_type = udev_file_system(device);
        if (device_type.empty())
            device_type = boot_sector_file_system(entry.source);
    }
    found.kind = file_system_kind(magic, entry.type, device_type);
    return found;
}

} // namespace

// The name used in messages; Other reads as "this volume".
const char* file_system_name(FileSystemKind kind)
{
    switch (kind) {
    case FileSystemKind::Fat: return "FAT";
    case FileSystemKind::Exfat: return "exFAT";
    case FileSystemKind::Ntfs: return "NTFS";
    case FileSystemKind::Smb: return "SMB";
    case FileSystemKind::Other: break;
    }
    return "this volume";
}

FileSystemKind file_system_kind(unsigned long magic, std::string_view mount_type, std::string_view device_type)
{
    switch (magic) {
    case kMsdosMagic: return FileSystemKind::Fat;
    case kExfatMagic: return FileSystemKind::Exfat;
    case kNtfsMagic:
    case kNtfs3Magic: return FileSystemKind::Ntfs;
    case kCifsMagic:
    case kSmb2Magic:
    case kSmbMagic: return FileSystemKind::Smb;
    case kFuseMagic: break;
    default: return FileSystemKind::Other;
    }
    // "fuse.SUBTYPE" or "fuseblk.SUBTYPE" names the driver; a bare "fuseblk" (ntfs-3g,
    // exfat-fuse) leaves it to what the device holds.
    const std::size_t dot = mount_type.find('.');
    // For example, "fuse.fusefat" has its dot at index 4, leaving "fusefat", which gives Fat.
    if (dot != std::string_view::npos)
        return kind_of_type(mount_type.substr(dot + 1));
    // For example, a bare "fuseblk" whose device_type is "exfat" gives Exfat.
    return mount_type == "fuseblk" ? kind_of_type(device_type) : FileSystemKind::Other;
}

FileSystem file_system_of(int directory)
{
    struct statfs volume;
    struct stat st;
    // The current directory is asked through "." paths, and a handle through its fd; if either
    // call fails, a default FileSystem is returned.
    const bool asked = directory == AT_FDCWD ? statfs(".", &volume) == 0 && stat(".", &st) == 0
                                             : fstatfs(directory, &volume) == 0 && fstat(directory, &st) == 0;
    if (!asked)
        return {};
    const long name_max = directory == AT_FDCWD ? pathconf(".", _PC_NAME_MAX) : fpathconf(directory, _PC_NAME_MAX);
    return file_system_from(volume, st.st_dev, name_max);
}

FileSystem file_system_of(const std::string& path)
{
    struct statfs volume;
    struct stat st;
    // Both calls follow `path`, so a link is judged by the volume of what it points to.
    if (statfs(path.c_str(), &volume) != 0 || stat(path.c_str(), &st) != 0)
        return {};
    return file_system_from(volume, st.st_dev, pathconf(path.c_str(), _PC_NAME_MAX));
}

} // namespace nimbrel
