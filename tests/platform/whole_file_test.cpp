/*
 * Tests the whole-file helpers. read_file_bytes returns a file's bytes unchanged, empties its
 * output on any failure and opens only regular files, following a link only with Links::Follow.
 * save_file_atomically writes a hidden sibling named by new_file_path and puts it in the old
 * file's place, keeping the old mode and owner. A failed save names its step in failed_at and
 * leaves the old file whole. full_path makes relative names absolute for messages.
 */
#include "platform/whole_file.h"

#include "test_dir.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace nimbrel;
using nimbrel::test::FileSizeLimit;
using nimbrel::test::TestDir;

namespace {

// lstat makes a link report itself, not its target; a failure records a test error and returns a
// zeroed stat.
struct stat stat_of(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

// readlink adds no terminator, so n bounds the string; a path that is no link, or any failure,
// gives an empty string.
std::string link_text(const std::string& path)
{
    char buffer[4096];
    const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
    return n < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(n));
}

// umask can only be read by setting it, so it is set to 0 and put back at once.
mode_t current_umask()
{
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

} // namespace

TEST(WholeFiles, ReadingKeepsEveryByte)
{
    TestDir dir;
    // Each case holds bytes the line reader would change or stop at (CR, 0x1A) or a C string would
    // cut (NUL); the explicit length 10 keeps the NULs in.
    const std::string cases[] = {
        "a\r\nb\r\n",
        "lone\nline feeds\n",
        "lone\rcarriage return\r\n",
        std::string("before\x1a" "after\r\n"),
        std::string("nul\0bytes\0", 10),
        std::string("\xFF\xFE" "a\0b\0\r\0\n\0", 10),
        "last line without end",
        std::string(200000, 'x') + "\r\n" + std::string(70000, 'y'),
        "",
    };
    for (const auto& bytes : cases) {
        SCOPED_TRACE(bytes.substr(0, 40));
        dir.write("in.txt", bytes);
        // The output starts non-empty so that leftovers would show, the empty file included.
        std::string read = "left from before";
        EXPECT_TRUE(read_file_bytes(dir / "in.txt", read));
        EXPECT_EQ(read, bytes);
    }
}

TEST(WholeFiles, ReadErrorIsNeverTakenForTheEnd)
{
    // Reading this process's memory at offset 0 fails with EIO: a real file that fails.
    std::string bytes = "kept?";
    const Status read = read_file_bytes("/proc/self/mem", bytes);
    EXPECT_EQ(read.error, EIO);
    EXPECT_EQ(read.reason(), "input/output error");
    EXPECT_TRUE(bytes.empty());
}

TEST(WholeFiles, ReadingTakesOnlyRegularFilesAndLinksOnlyWhenAsked)
{
    TestDir dir;
    dir.write("target.txt", "through\x1a the link\r");
    // A relative link target, resolved against the link's own folder.
    ASSERT_EQ(symlink("target.txt", (dir / "link.txt").c_str()), 0);
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    dir.make_dir("folder");

    const struct {
        const char* name;
        Links links;
        const char* reason;
    } refused[] = {
        {"link.txt", Links::Refuse, "it is a symbolic link, not a regular file"},
        {"fifo", Links::Follow, "it is a FIFO, not a regular file"},
        {"folder", Links::Follow, "it is a directory, not a regular file"},
        {"missing.txt", Links::Follow, "the file is gone"},
    };
    // Each refusal leaves the output empty; a missing file is reported as gone rather than by its
    // kind.
    for (const auto& row : refused) {
        SCOPED_TRACE(row.name);
        std::string bytes = "kept?";
        const Status read = read_file_bytes(dir / row.name, bytes, row.links);
        EXPECT_FALSE(read.ok());
        EXPECT_EQ(read.reason(), row.reason);
        EXPECT_TRUE(bytes.empty());
    }

    std::string bytes;
    // Followed, the link yields the target's bytes, with 0x1A and the lone CR kept.
    EXPECT_TRUE(read_file_bytes(dir / "link.txt", bytes, Links::Follow));
    EXPECT_EQ(bytes, "through\x1a the link\r");
}

TEST(WholeFiles, NewFileLiesBesideTheOldOne)
{
    // The new name is the old one with a leading dot and .nimbrel-new after it, in the same
    // folder; "/x" shows that the root keeps its slash.
    EXPECT_EQ(new_file_path("descript.ion"), ".descript.ion.nimbrel-new");
    EXPECT_EQ(new_file_path("/home/u/photos/descript.ion"), "/home/u/photos/.descript.ion.nimbrel-new");
    EXPECT_EQ(new_file_path("/x"), "/.x.nimbrel-new");
}

TEST(WholeFiles, SaveReplacesTheFileKeepingItsModeAndOwner)
{
    TestDir dir;
    const std::string path = dir / "kept.txt";
    dir.write("kept.txt", "old content, longer than the new one\r\n");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    // Giving the file to other ids needs privilege; the ASSERT stops the test where it is not
    // granted.
    ASSERT_EQ(chown(path.c_str(), 1234, 5678), 0);
    const ino_t old_inode = stat_of(path).st_ino;

    // The explicit length 11 keeps every byte, and the new content is shorter than the old, so any
    // leftover tail would show.
    const SaveResult saved = save_file_atomically(path, std::string("new\x1a\rbytes\n", 11));

    EXPECT_TRUE(saved.ok()) << saved.status.reason();
    EXPECT_EQ(dir.read("kept.txt"), std::string("new\x1a\rbytes\n", 11));
    const struct stat now = stat_of(path);
    EXPECT_NE(now.st_ino, old_inode);  // a new file took the old one's place
    EXPECT_EQ(now.st_mode & 07777, 0640u);
    EXPECT_EQ(now.st_uid, 1234u);
    EXPECT_EQ(now.st_gid, 5678u);
    // No new file remains beside the saved one.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"kept.txt"});

    // Without an old file the new one gets the mode every new file gets.
    EXPECT_TRUE(save_file_atomically(dir / "fresh.txt", "fresh").ok());
    EXPECT_EQ(dir.read("fresh.txt"), "fresh");
    // A fresh file's rights follow the umask: with umask 022 that is 0644.
    EXPECT_EQ(stat_of(dir / "fresh.txt").st_mode & 07777, 0666u & ~current_umask());
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"fresh.txt", "kept.txt"}));
}

TEST(WholeFiles, SaveReplacesANewFileAnInterruptedSaveLeftBehind)
{
    TestDir dir;
    dir.write("file.txt", "old");
    // A leftover new file is overwritten rather than treated as in the way, and only the final
    // name stays.
    dir.write(".file.txt.nimbrel-new", "half written by a save that crashed");

    EXPECT_TRUE(save_file_atomically(dir / "file.txt", "new").ok());

    EXPECT_EQ(dir.read("file.txt"), "new");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"file.txt"});
}

TEST(WholeFiles, FailedSaveLeavesTheOldFileWholeAndNoNewFile)
{
    TestDir dir;
    const std::string old_bytes = "old line one\r\nold line two\n";
    const std::string big(200000, 'n');
    struct Case {
        const char* what;
        SaveStep step;
        int error;
        std::vector<std::string> names_after;
    };
    const std::vector<Case> cases = {
        {"disk full while writing", SaveStep::Write, EFBIG, {"file.txt"}},
        {"a directory where the new file must be made", SaveStep::Create, EEXIST,
         {".file.txt.nimbrel-new", "file.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("file.txt", old_bytes);
        SaveResult saved;
        if (c.step == SaveStep::Write) {
            // A 1000-byte limit makes writing 200000 bytes fail with EFBIG; the half-written new
            // file is removed, since only file.txt remains.
            const FileSizeLimit full(1000);
            saved = save_file_atomically(dir / "file.txt", big);
        } else {
            // A directory at the new file's name stops the save at Create with EEXIST, and that
            // directory stays, as names_after shows.
            dir.make_dir(".file.txt.nimbrel-new");
            saved = save_file_atomically(dir / "file.txt", big);
        }
        EXPECT_FALSE(saved.ok());
        EXPECT_EQ(saved.failed_at, c.step);
        EXPECT_EQ(saved.status.error, c.error) << saved.status.reason();
        EXPECT_EQ(dir.read("file.txt"), old_bytes);
        EXPECT_EQ(dir.names(), c.names_after);
    }
    // The directory from the last case is still there; the reason names the new file by its full
    // path.
    EXPECT_EQ(save_file_atomically(dir / "file.txt", big).status.reason(),
              "the new file " + (dir / ".file.txt.nimbrel-new") + " cannot be made: something else stands in its place");
}

TEST(WholeFiles, SaveRefusesWhatIsNoRegularFile)
{
    TestDir dir;
    dir.write("target.txt", "target");
    ASSERT_EQ(symlink("target.txt", (dir / "link.txt").c_str()), 0);
    ASSERT_EQ(symlink("nowhere.txt", (dir / "dangling.txt").c_str()), 0);
    dir.make_dir("folder");

    const struct {
        const char* name;
        Links links;
        const char* reason;
    } refused[] = {
        {"link.txt", Links::Refuse, "it is a symbolic link, not a regular file"},
        {"dangling.txt", Links::Refuse, "it is a symbolic link, not a regular file"},
        {"dangling.txt", Links::Follow, "it is a symbolic link to a file that does not exist"},
        {"folder", Links::Follow, "it is a directory, not a regular file"},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.name);
        // Every refusal comes at Create, before any new file is made; a dangling link that is
        // followed is reported, not used to create its target.
        const SaveResult saved = save_file_atomically(dir / row.name, "new", row.links);
        EXPECT_FALSE(saved.ok());
        EXPECT_EQ(saved.failed_at, SaveStep::Create);
        EXPECT_EQ(saved.status.reason(), row.reason);
    }
    // Neither link nor target changes, and folder stays empty.
    EXPECT_EQ(dir.read("target.txt"), "target");
    EXPECT_EQ(link_text(dir / "link.txt"), "target.txt");
    EXPECT_EQ(link_text(dir / "dangling.txt"), "nowhere.txt");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"dangling.txt", "folder", "link.txt", "target.txt"}));
    EXPECT_TRUE(dir.names("folder").empty());
}

TEST(WholeFiles, SaveThroughALinkReplacesTheFileItPointsTo)
{
    TestDir dir;
    dir.make_dir("shared");
    dir.make_dir("photos");
    dir.write("shared/notes.txt", "old notes\r\n");
    ASSERT_EQ(chmod((dir / "shared/notes.txt").c_str(), 0604), 0);
    ASSERT_EQ(symlink("../shared/notes.txt", (dir / "photos/notes.txt").c_str()), 0);

    // Followed, the save replaces the link's target: the link keeps its text, the target gets the
    // new bytes and keeps 0604, and no new file is left in either folder.
    const SaveResult saved = save_file_atomically(dir / "photos/notes.txt", "new notes\n", Links::Follow);

    EXPECT_TRUE(saved.ok()) << saved.status.reason();
    EXPECT_EQ(link_text(dir / "photos/notes.txt"), "../shared/notes.txt");
    EXPECT_EQ(dir.read("shared/notes.txt"), "new notes\n");
    EXPECT_EQ(stat_of(dir / "shared/notes.txt").st_mode & 07777, 0604u);
    EXPECT_EQ(dir.names("photos"), std::vector<std::string>{"notes.txt"});
    EXPECT_EQ(dir.names("shared"), std::vector<std::string>{"notes.txt"});
}

TEST(WholeFiles, FullPathForMessages)
{
    TestDir dir;
    // Once the test folder has been entered, a relative name resolves against it, while an
    // absolute path comes back as given.
    dir.enter();
    EXPECT_EQ(full_path("descript.ion"), dir / "descript.ion");
    EXPECT_EQ(full_path("/proc/self/mem"), "/proc/self/mem");
}
