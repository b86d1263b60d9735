/*
 * Tests of move_file, delete_file, file_exists, change_directory and current_directory, each run
 * inside its own TestDir. The Move tests call dir.enter() first, so move_file is given bare names
 * that resolve against the test directory. They check that a move never replaces any existing
 * entry: a file, a directory, a hard link to the same file, or a name that differs only in letter
 * case. A move to the source's own name, or to a case variant of it, succeeds. After every refused
 * move, dir.names() shows the directory unchanged.
 */
#include "platform/errors.h"
#include "platform/file_ops.h"

#include "test_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace nimbrel;
using nimbrel::test::TestDir;

TEST(Move, NeverReplacesAnotherEntry)
{
    TestDir dir;
    dir.write("a.txt", "A");
    dir.write("b.txt", "B");
    dir.make_dir("sub");
    dir.enter();
    // b.txt is a file and sub a directory: both targets are refused, and the checks below show
    // neither source nor targets were touched.
    EXPECT_FALSE(move_file("a.txt", "b.txt"));
    EXPECT_FALSE(move_file("a.txt", "sub"));
    EXPECT_EQ(dir.read("a.txt"), "A");
    EXPECT_EQ(dir.read("b.txt"), "B");
    EXPECT_TRUE(dir.exists("sub/"));

    EXPECT_TRUE(move_file("a.txt", "c.txt"));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"b.txt", "c.txt", "sub"}));
    EXPECT_EQ(dir.read("c.txt"), "A");
}

TEST(Move, SameNameAndLetterCaseChangesSucceed)
{
    TestDir dir;
    dir.write("photo.jpg", "P");
    dir.enter();
    // Moving a name onto itself counts as success and leaves the one entry as it was.
    EXPECT_TRUE(move_file("photo.jpg", "photo.jpg"));
    EXPECT_EQ(dir.names(), std::vector<std::string>{"photo.jpg"});
    // PHOTO.JPG differs from the source only in case and names no other entry, so this is a rename
    // of the entry itself; afterwards only the new spelling is listed.
    EXPECT_TRUE(move_file("photo.jpg", "PHOTO.JPG"));
    EXPECT_EQ(dir.names(), std::vector<std::string>{"PHOTO.JPG"});
    EXPECT_EQ(dir.read("PHOTO.JPG"), "P");
    // A missing source fails even when the target is the same name, so success on the same name
    // still needs the source to exist.
    EXPECT_FALSE(move_file("gone.jpg", "gone.jpg"));
    EXPECT_FALSE(move_file("gone.jpg", "other.jpg"));
}

TEST(Move, TwoHardLinksOfOneFileAreNotTheSameName)
{
    TestDir dir;
    dir.write("a.txt", "A");
    dir.enter();
    // Both names now refer to one file, yet move_file refuses b.txt as a target, and both names
    // stay listed.
    ASSERT_EQ(link("a.txt", "b.txt"), 0);
    EXPECT_FALSE(move_file("a.txt", "b.txt"));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"a.txt", "b.txt"}));
}

// On a disk that keeps letter case apart, a name differing only in case is another entry.
TEST(Move, AnotherEntryInAnotherLetterCaseIsTaken)
{
    TestDir dir;
    dir.write("a.txt", "a");
    dir.write("A.TXT", "A");
    dir.make_dir("sub");
    dir.make_dir("SUB");
    dir.enter();
    ASSERT_EQ(link("a.txt", "A.txt"), 0);  // the same file under a second name is a second entry

    // Each target differs from its source only in case but is a separate entry, including the hard
    // link A.txt; every move fails with EEXIST.
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"a.txt", "A.TXT"}, {"A.TXT", "a.txt"}, {"a.txt", "A.txt"}, {"sub", "SUB"}}) {
        const Status moved = move_file(from, to);
        EXPECT_EQ(moved.error, EEXIST) << from << " -> " << to;
        // The reason quotes the target name exactly as it was passed.
        EXPECT_EQ(moved.reason(), to + " already exists");
    }
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"A.TXT", "A.txt", "SUB", "a.txt", "sub"}));
    EXPECT_EQ(dir.read("a.txt"), "a");
    EXPECT_EQ(dir.read("A.TXT"), "A");
}

TEST(Move, RefusesNamesThatLeaveTheDirectoryOrNameNothing)
{
    TestDir dir;
    dir.write("a.txt", "A");
    dir.make_dir("sub");
    dir.enter();
    // Empty, dot and dot-dot names, and any name holding a slash (down into sub, upward, absolute,
    // or with a trailing slash), are refused both as source and as target.
    for (const char* bad : {"", ".", "..", "sub/a.txt", "../a.txt", "/tmp/a.txt", "x/"}) {
        EXPECT_FALSE(move_file("a.txt", bad)) << bad;
        EXPECT_FALSE(move_file(bad, "z.txt")) << bad;
    }
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"a.txt", "sub"}));
    // sub stays empty, so "sub/a.txt" moved nothing into it.
    EXPECT_TRUE(dir.names("sub").empty());
}

TEST(FileOps, DeleteExistsAndDirectories)
{
    TestDir dir;
    dir.write("a.txt");
    EXPECT_TRUE(file_exists(dir / "a.txt"));
    EXPECT_TRUE(delete_file(dir / "a.txt"));
    EXPECT_FALSE(file_exists(dir / "a.txt"));
    // Deleting a file that is already gone returns false.
    EXPECT_FALSE(delete_file(dir / "a.txt"));

    const std::string sub = dir.make_dir("sub");
    dir.enter();
    // The relative name resolves against the directory entered above, and current_directory
    // returns the same string make_dir gave.
    change_directory("sub");
    EXPECT_EQ(current_directory(), sub);
    // A missing directory throws InputOutputError whose message holds the path, and the current
    // directory stays where it was.
    try {
        change_directory(dir / "missing");
        ADD_FAILURE() << "entered a missing directory";
    } catch (const InputOutputError& error) {
        EXPECT_NE(std::string(error.what()).find(dir / "missing"), std::string::npos);
    }
    EXPECT_EQ(current_directory(), sub);
}
