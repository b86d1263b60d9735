// The kind of file system that holds a folder: from statfs, and for FUSE volumes from the
// mount table and what the device holds; on real FAT and exFAT volumes mounted through FUSE
// as the other tests mount them.
#include "platform/file_system.h"

#include "fuse_volume.h"
#include "test_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbrel::test {
namespace {

// For kernel file systems the magic number alone picks the kind. Under the fuse magic, the mount
// type decides: a bare "fuseblk" falls back to the device type, while the last case shows that a
// device type is not taken with a plain "fuse" mount type.
TEST(FileSystemKinds, ComeFromTheMagicNumberOrForFuseFromTheMountTable)
{
    constexpr unsigned long fuse = 0x65735546;
    struct Case {
        unsigned long magic;
        std::string mount_type;
        std::string device_type;
        FileSystemKind kind;
    };
    const std::vector<Case> cases = {
        {0x4d44, "vfat", "", FileSystemKind::Fat},
        {0x2011BAB0, "exfat", "", FileSystemKind::Exfat},
        {0x7366746e, "ntfs3", "", FileSystemKind::Ntfs},
        {0x5346544e, "ntfs", "", FileSystemKind::Ntfs},
        {0xFF534D42, "cifs", "", FileSystemKind::Smb},
        {0xFE534D42, "smb3", "", FileSystemKind::Smb},
        {0xEF53, "ext4", "", FileSystemKind::Other},
        {0x9123683E, "btrfs", "", FileSystemKind::Other},
        {0x01021994, "tmpfs", "", FileSystemKind::Other},
        {fuse, "fuse.fusefat", "", FileSystemKind::Fat},
        {fuse, "fuse.exfat", "", FileSystemKind::Exfat},
        {fuse, "fuseblk.ntfs-3g", "", FileSystemKind::Ntfs},
        {fuse, "fuse.sshfs", "", FileSystemKind::Other},
        // exfat-fuse and ntfs-3g mount as a bare "fuseblk": the device tells.
        {fuse, "fuseblk", "exfat", FileSystemKind::Exfat},
        {fuse, "fuseblk", "ntfs", FileSystemKind::Ntfs},
        {fuse, "fuseblk", "vfat", FileSystemKind::Fat},
        {fuse, "fuseblk", "", FileSystemKind::Other},
        {fuse, "fuse", "ntfs", FileSystemKind::Other},
    };
    for (const Case& c : cases) {
        // The fuse magic repeats across many rows, so the trace names the mount and device types
        // that tell them apart.
        SCOPED_TRACE(c.mount_type + " " + c.device_type);
        EXPECT_EQ(file_system_kind(c.magic, c.mount_type, c.device_type), c.kind);
    }
}

TEST(FileSystemKinds, ALinuxFolderIsNoWindowsVolumeAndKeepsItsByteLimit)
{
    TestDir dir;
    // A folder in the test area is Other, and its name_max is the value pathconf gives for
    // _PC_NAME_MAX.
    const FileSystem found = file_system_of(dir.path());
    EXPECT_EQ(found.kind, FileSystemKind::Other);
    EXPECT_EQ(found.name_max, static_cast<std::size_t>(pathconf(dir.path().c_str(), _PC_NAME_MAX)));
    // A path that does not exist still gives Other rather than throwing.
    EXPECT_EQ(file_system_of(dir.path() + "/missing").kind, FileSystemKind::Other);
}

// Each parameter mounts a FAT or exFAT volume through FUSE. SetUp skips the test when the volume
// reports why it cannot be made, and fails it when it should be usable but did not mount.
class FileSystemOnVolume : public ::testing::TestWithParam<VolumeKind> {
protected:
    void SetUp() override
    {
        if (!volume.unavailable().empty())
            GTEST_SKIP() << volume.unavailable();
        ASSERT_TRUE(volume.mounted()) << volume.failure();
    }

    TestDir home;  // brings the test back to where it began
    // Declared after home, so it is constructed after it and destroyed before it.
    FuseVolume volume{GetParam()};
};

// Names each instantiated test after its volume kind.
std::string kind_name(const ::testing::TestParamInfo<VolumeKind>& info) { return volume_kind_name(info.param); }

INSTANTIATE_TEST_SUITE_P(Volumes, FileSystemOnVolume, ::testing::Values(VolumeKind::Fat, VolumeKind::Exfat), kind_name);

TEST_P(FileSystemOnVolume, IsFoundByPathByHandleAndFromTheCurrentDirectory)
{
    // Every way of asking below must agree on this one kind.
    const FileSystemKind expected = GetParam() == VolumeKind::Fat ? FileSystemKind::Fat : FileSystemKind::Exfat;
    const std::string folder = volume / "DCIM";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    EXPECT_EQ(file_system_of(volume.path()).kind, expected);
    EXPECT_EQ(file_system_of(folder).kind, expected);
    // The kind is also found from an open directory handle, not only from a path.
    const int handle = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(file_system_of(handle).kind, expected);
    close(handle);
    ASSERT_EQ(chdir(folder.c_str()), 0);
    // AT_FDCWD asks about the current directory, which the chdir just above moved into the
    // volume's folder.
    EXPECT_EQ(file_system_of(AT_FDCWD).kind, expected);
    // file_system_name gives the display name of each kind.
    EXPECT_EQ(std::string(file_system_name(expected)), GetParam() == VolumeKind::Fat ? "FAT" : "exFAT");
}

} // namespace
} // namespace nimbrel::test
