// Whether the entry under a name is still the one a run listed or read: another file, a
// directory or a link in its place is a change since it was listed; other contents only
// count where values were read from them. Inode numbers are used where the volume keeps them.
#include "platform/entry_identity.h"

#include "fuse_volume.h"
#include "test_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace nimbrel::test {
namespace {

// What `name` is now, as a run expects it: the entry, and with `read` its contents.
ExpectedEntry expect_now(int directory, const std::string& name, bool read)
{
    const EntryLook look = look_at_entry(directory, name, true);
    ExpectedEntry expected;
    expected.identity = look.identity;
    expected.type = look.type;
    if (read)
        expected.read = look.type == EntryType::Link ? content_stamp(directory, name) : look.stamp;
    return expected;
}

TEST(EntryChange, AnotherEntryIsAChangeOtherContentsOnlyWhereTheyWereRead)
{
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> change;
        EntryChange listed;  // expected without values read
        EntryChange read;    // expected with values read
    };
    const auto replace = [](const std::string& path, const std::string& bytes) {
        write_file(path + ".new", bytes);
        ASSERT_EQ(rename((path + ".new").c_str(), path.c_str()), 0);
    };
    const std::vector<Case> cases = {
        {"nothing", [](const std::string&) {}, EntryChange::None, EntryChange::None},
        {"another file", [&](const std::string& path) { replace(path, "other"); }, EntryChange::SinceListed,
         EntryChange::SinceRead},
        {"the same bytes in another file", [&](const std::string& path) { replace(path, "photo"); },
         EntryChange::SinceListed, EntryChange::SinceRead},
        {"a directory",
         [](const std::string& path) {
             ASSERT_EQ(unlink(path.c_str()), 0);
             ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
         },
         EntryChange::SinceListed, EntryChange::SinceRead},
        {"a link to the file itself",
         [](const std::string& path) {
             ASSERT_EQ(rename(path.c_str(), (path + ".moved").c_str()), 0);
             ASSERT_EQ(symlink((path + ".moved").c_str(), path.c_str()), 0);
         },
         EntryChange::SinceListed, EntryChange::SinceRead},
        {"other bytes in the same file", [](const std::string& path) { write_file(path, "other bytes"); },
         EntryChange::None, EntryChange::SinceRead},
    };
    for (const Case& c : cases) {
        for (const bool read : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (read ? ", values read" : ", listed"));
            TestDir dir;
            write_file(dir / "IMG_0001.JPG", "photo");
            const int directory = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
            ASSERT_GE(directory, 0);
            const ExpectedEntry expected = expect_now(directory, "IMG_0001.JPG", read);
            c.change(dir / "IMG_0001.JPG");
            const EntryLook look = look_at_entry(directory, "IMG_0001.JPG", true);
            EXPECT_EQ(entry_change(directory, "IMG_0001.JPG", expected, look), read ? c.read : c.listed);
            close(directory);
        }
    }
}

// A link renamed is the link; its target's contents are what was read.
TEST(EntryChange, ALinksTargetWithOtherContentsIsAChangeSinceRead)
{
    TestDir dir;
    write_file(dir / "target.jpg", "photo");
    ASSERT_EQ(symlink((dir / "target.jpg").c_str(), (dir / "IMG_0001.JPG").c_str()), 0);
    const int directory = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(directory, 0);
    const ExpectedEntry expected = expect_now(directory, "IMG_0001.JPG", true);
    EXPECT_EQ(expected.type, EntryType::Link);
    EXPECT_EQ(entry_change(directory, "IMG_0001.JPG", expected, look_at_entry(directory, "IMG_0001.JPG", true)),
              EntryChange::None);
    write_file(dir / "target.jpg", "another photo");
    EXPECT_EQ(entry_change(directory, "IMG_0001.JPG", expected, look_at_entry(directory, "IMG_0001.JPG", true)),
              EntryChange::SinceRead);
    close(directory);
}

// The test area's volume keeps its inode numbers; FAT through FUSE makes them up as names
// are looked up, so they are not used there.
TEST(InodeNumbers, LastOnTheLocalVolumeNotOnFatThroughFuse)
{
    TestDir dir;
    const int here = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(here, 0);
    EXPECT_TRUE(inode_numbers_last(here));
    close(here);

    FuseVolume volume(VolumeKind::Fat);
    if (!volume.unavailable().empty())
        GTEST_SKIP() << volume.unavailable();
    ASSERT_TRUE(volume.mounted()) << volume.failure();
    const int card = open(volume.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(card, 0);
    EXPECT_FALSE(inode_numbers_last(card));
    close(card);
}

} // namespace
} // namespace nimbrel::test
