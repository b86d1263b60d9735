// move_file on real FAT and exFAT volumes mounted through FUSE, as a camera card or a USB drive
// is: they know neither renameat2's no-replace flag nor hard links, they fold letter case, and
// they give each name looked up an inode number of its own. Every file holds its own name, and
// after each test fsck checks the volume the driver leaves behind.
#include "platform/file_ops.h"

#include "fuse_volume.h"
#include "test_dir.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbrel::test {
namespace {

class VolumeMove : public ::testing::TestWithParam<VolumeKind> {
protected:
    void SetUp() override
    {
        if (!volume.unavailable().empty())
            GTEST_SKIP() << volume.unavailable();
        ASSERT_TRUE(volume.mounted()) << volume.failure();
        volume_folder = volume / "DCIM";
        ASSERT_EQ(mkdir(volume_folder.c_str(), 0755), 0);
        ASSERT_EQ(chdir(volume_folder.c_str()), 0);
    }

    void TearDown() override
    {
        if (volume.mounted()) {
            EXPECT_EQ(volume.unmount_and_check(), "") << "the volume is damaged";
        }
    }

    void write(const std::vector<std::string>& names) const
    {
        for (const auto& name : names)
            write_file(volume_folder + "/" + name, name);
    }

    // The folder on the volume: each name with its content ("/" for a directory).
    std::map<std::string, std::string> contents() const
    {
        std::map<std::string, std::string> result;
        for (const auto& name : names_in(volume_folder)) {
            struct stat st;
            const std::string path = volume_folder + "/" + name;
            result[name] = lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? "/" : read_file(path);
        }
        return result;
    }

    TestDir home;  // brings the test back to where it began
    FuseVolume volume{GetParam()};
    std::string volume_folder;
};

std::string kind_name(const ::testing::TestParamInfo<VolumeKind>& info) { return volume_kind_name(info.param); }

INSTANTIATE_TEST_SUITE_P(Volumes, VolumeMove, ::testing::Values(VolumeKind::Fat, VolumeKind::Exfat), kind_name);

TEST_P(VolumeMove, FreeNamesTakeFilesAndFoldersAlong)
{
    write({"IMG_0001.JPG", "IMG_0002.JPG"});
    ASSERT_EQ(mkdir("Sub", 0755), 0);

    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"IMG_0001.JPG", "Holiday_0001.JPG"}, {"IMG_0002.JPG", ".hidden"}, {"Sub", "Album"}}) {
        const Status moved = move_file(from, to);
        EXPECT_TRUE(moved.ok()) << from << " -> " << to << ": " << moved.reason();
    }

    EXPECT_EQ(contents(), (std::map<std::string, std::string>{
                              {"Holiday_0001.JPG", "IMG_0001.JPG"}, {".hidden", "IMG_0002.JPG"}, {"Album", "/"}}));
}

TEST_P(VolumeMove, TakenNamesAreRefusedAndTheirEntriesLeftAlone)
{
    write({"a.txt", "b.txt", ".hidden"});
    ASSERT_EQ(mkdir("sub", 0755), 0);
    const auto before = contents();

    // The volume folds letter case: B.TXT is b.txt, another file than a.txt.
    struct Row {
        std::string from;
        std::string to;
    };
    for (const Row& row : std::vector<Row>{{"a.txt", "b.txt"},
                                           {"a.txt", "B.TXT"},
                                           {"a.txt", ".hidden"},
                                           {"a.txt", ".HIDDEN"},
                                           {"a.txt", "sub"},
                                           {"a.txt", "SUB"},
                                           {"sub", "b.txt"},
                                           {"sub", "A.txt"},
                                           {".hidden", "A.TXT"}}) {
        const Status moved = move_file(row.from, row.to);
        EXPECT_EQ(moved.error, EEXIST) << row.from << " -> " << row.to << ": " << moved.reason();
        EXPECT_EQ(moved.reason(), row.to + " already exists");
        EXPECT_EQ(contents(), before) << row.from << " -> " << row.to;
    }
}

TEST_P(VolumeMove, LetterCaseChangesAndBackAgain)
{
    write({"IMG_0001.JPG", "IMG_0002.JPG", "notes.txt"});
    ASSERT_EQ(mkdir("Sub", 0755), 0);

    // Round after round, as a run and its undo would: a driver that mishandles a rename onto a
    // name of the same entry damages the volume from the first round on, and hangs in a later one.
    for (int round = 0; round < 3; ++round) {
        for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
                 {"IMG_0001.JPG", "img_0001.jpg"}, {"IMG_0002.JPG", "IMG_0002.jpg"}, {"Sub", "SUB"}}) {
            const Status moved = move_file(from, to);
            EXPECT_TRUE(moved.ok()) << from << " -> " << to << ": " << moved.reason();
        }
        EXPECT_EQ(contents(), (std::map<std::string, std::string>{{"img_0001.jpg", "IMG_0001.JPG"},
                                                                  {"IMG_0002.jpg", "IMG_0002.JPG"},
                                                                  {"notes.txt", "notes.txt"},
                                                                  {"SUB", "/"}}))
            << "round " << round;

        for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
                 {"img_0001.jpg", "IMG_0001.JPG"}, {"IMG_0002.jpg", "IMG_0002.JPG"}, {"SUB", "Sub"}}) {
            const Status moved = move_file(from, to);
            EXPECT_TRUE(moved.ok()) << from << " -> " << to << ": " << moved.reason();
        }
        EXPECT_EQ(contents(), (std::map<std::string, std::string>{{"IMG_0001.JPG", "IMG_0001.JPG"},
                                                                  {"IMG_0002.JPG", "IMG_0002.JPG"},
                                                                  {"notes.txt", "notes.txt"},
                                                                  {"Sub", "/"}}))
            << "round " << round;
    }
    write({"after.txt"});  // takes free clusters: a cluster freed by mistake would be reused now
    EXPECT_EQ(read_file(volume_folder + "/IMG_0001.JPG"), "IMG_0001.JPG");
}

TEST_P(VolumeMove, RefusedAndUnchangedNames)
{
    write({"a.txt"});
    for (const char* bad : {"", ".", "..", "DCIM/a.txt", "../a.txt", "x/"}) {
        EXPECT_EQ(move_file("a.txt", bad).error, EINVAL) << bad;
        EXPECT_EQ(move_file(bad, "z.txt").error, EINVAL) << bad;
    }
    EXPECT_TRUE(move_file("a.txt", "a.txt").ok());
    EXPECT_EQ(move_file("gone.txt", "other.txt").error, ENOENT);
    EXPECT_EQ(contents(), (std::map<std::string, std::string>{{"a.txt", "a.txt"}}));
}

// What is learned of the volume stays with it: an ordinary disk visited in between keeps
// refusing taken names, and the volume afterwards still renames.
TEST_P(VolumeMove, WhatIsLearnedOfTheVolumeStaysWithIt)
{
    write({"1.txt", "2.txt", "3.txt"});
    ASSERT_TRUE(move_file("1.txt", "one.txt").ok());

    TestDir disk;
    disk.write("a.txt", "A");
    disk.write("b.txt", "B");
    disk.enter();
    EXPECT_EQ(move_file("a.txt", "b.txt").error, EEXIST);
    EXPECT_EQ(move_file("a.txt", "B.TXT").error, 0) << "the disk keeps letter case apart";
    EXPECT_EQ(disk.names(), (std::vector<std::string>{"B.TXT", "b.txt"}));
    EXPECT_EQ(disk.read("B.TXT"), "A");
    EXPECT_EQ(disk.read("b.txt"), "B");

    ASSERT_EQ(chdir(volume_folder.c_str()), 0);
    EXPECT_TRUE(move_file("2.txt", "two.txt").ok());
    EXPECT_EQ(move_file("3.txt", "TWO.TXT").error, EEXIST);
    EXPECT_EQ(contents(), (std::map<std::string, std::string>{
                              {"one.txt", "1.txt"}, {"two.txt", "2.txt"}, {"3.txt", "3.txt"}}));
}

} // namespace
} // namespace nimbrel::test
