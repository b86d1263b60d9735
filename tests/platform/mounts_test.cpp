// The volumes the drive box offers, read from the mount table without waking any volume.
#include "platform/mounts.h"

#include "test_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nimbrel {
namespace {

using test::TestDir;

// volume_of must pick the longest root that equals the path or is followed in it by a slash.
// "/media/usb/inner/x" lies under both "/media/usb" and "/media/usb/inner", and the longer one
// wins. "/media/usb2/photos" and "/mntx" begin with a root's bytes but continue with no slash, so
// they fall back to "/".
TEST(DriveRoots, VolumeIsTheLongestRootThatHoldsThePathAsAWholeFolder)
{
    const std::vector<std::string> roots = {"/", "/media/usb", "/media/usb/inner", "/mnt"};
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/", "/"},
        {"/home/me", "/"},
        {"/media/usb", "/media/usb"},
        {"/media/usb/photos", "/media/usb"},
        {"/media/usb2/photos", "/"},
        {"/media/usb/inner/x", "/media/usb/inner"},
        {"/mnt", "/mnt"},
        {"/mntx", "/"},
    };
    for (const auto& [path, volume] : cases)
        EXPECT_EQ(volume_of(roots, path), volume) << path;
}

// With no argument mounted_roots reads the live table of the machine running the test, so only
// checks that hold on any host are made.
TEST(DriveRoots, MountedRootsStartWithTheRootAndLeaveOutPseudoFileSystems)
{
    const std::vector<std::string> roots = mounted_roots();
    ASSERT_FALSE(roots.empty());
    EXPECT_EQ(roots.front(), "/");
    for (const std::string& root : roots) {
        EXPECT_EQ(root[0], '/') << root;
        for (const char* pseudo : {"/proc", "/sys", "/dev", "/run"})
            EXPECT_FALSE(root == pseudo || root.rfind(std::string(pseudo) + "/", 0) == 0) << root;
    }
}

TEST(DriveRoots, ComeFromTheTableWithEscapesUndoneAndOnlyDirectoriesOfRealFileSystems)
{
    TestDir dir;
    const std::string card = dir.make_dir("my card");
    const std::string usb = dir.make_dir("usb");
    dir.write("hosts", "a file bound into a container");
    // The mount table writes a space in a path as the octal escape \040. The search restarts from
    // the beginning each time, which ends because the replacement holds no space.
    const auto escaped = [](std::string path) {
        for (std::size_t at; (at = path.find(' ')) != std::string::npos;)
            path.replace(at, 1, "\\040");
        return path;
    };
    // Only "/", card and usb should survive. proc and the tmpfs entry are pseudo file systems,
    // while the exfat entry at usb is real. The two hosts entries are files, not directories,
    // not-there does not exist, and "broken line" has too few fields.
    dir.write("mounts", "/dev/root / ext4 rw 0 0\n"
                        "proc /proc proc rw 0 0\n"
                        "tmpfs " + usb + " tmpfs rw 0 0\n"
                        "/dev/sdb1 " + escaped(card) + " vfat rw 0 0\n"
                        "/dev/sdc1 " + usb + " exfat rw 0 0\n"
                        "/dev/vda /etc/hosts ext4 rw 0 0\n"
                        "/dev/vda " + dir.path() + "/hosts ext4 rw 0 0\n"
                        "/dev/sdd1 " + dir.path() + "/not-there ext4 rw 0 0\n"
                        "broken line\n");
    // Roots keep the table's order, and card must come back with its \040 turned into a space
    // again.
    EXPECT_EQ(mounted_roots(dir / "mounts"), (std::vector<std::string>{"/", card, usb}));
    // A table that cannot be read still yields the root.
    EXPECT_EQ(mounted_roots(dir / "no-such-table"), std::vector<std::string>{"/"});
}

} // namespace
} // namespace nimbrel
