/*
 * Checks copy_file, which copies one file's bytes over another and reports each failure in a box
 * collected by boxes. Each test writes files under dir, runs a copy, then checks the outcome, the
 * box texts and the bytes left on disk. A failed copy must leave the destination as it was, and a
 * link is followed only on a side given Links::Follow.
 */
#include "undo_fixture.h"

#include "platform/whole_file.h"

#include <sys/stat.h>
#include <unistd.h>

namespace nimbrel::test {
namespace {

class CopyFileTest : public UndoFixture {
protected:
    // The undo's direction: from a working file (no link followed) to the user's file.
    Outcome copy(const std::string& source, const std::string& destination)
    {
        return copy_file(boxes, dir / source, Links::Refuse, dir / destination, Links::Follow);
    }

    // readlink writes no terminating NUL, so the text is built from the n bytes it reports; a
    // failed call, as on a missing name or a plain file, gives an empty string.
    std::string link_text(const std::string& name) const
    {
        char buffer[4096];
        const ssize_t n = readlink((dir / name).c_str(), buffer, sizeof buffer);
        return n < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(n));
    }
};

// The destination already holds 24 bytes each time, so the copy must also shorten it: the empty
// source must leave copy.txt empty, not holding the old text.
TEST_F(CopyFileTest, CopiesEveryByte)
{
    const std::string long_line(70000, 'x');
    // The UTF-16 case passes its length, 8, because its NUL bytes would otherwise cut the string
    // short.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"CR LF lines", "one\r\ntwo\r\n"},
        {"lone line feeds", "one\ntwo\n"},
        {"lone carriage return", "a\rb\r\n"},
        {"0x1A in the middle", std::string("keep\r\n\x1A" "kept too\r\n", 16)},
        {"empty source", ""},
        {"no final line end", "last"},
        {"line longer than any buffer", long_line + "\r\n" + long_line},
        {"non-ASCII bytes", "\xC3\x84rger.txt \xFF\r\n"},
        {"UTF-16 with NUL bytes", std::string("\xFF\xFE" "a\0\r\0\n\0", 8)},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        dir.write("source.txt", bytes);
        dir.write("copy.txt", "old content that must go");
        EXPECT_EQ(copy("source.txt", "copy.txt"), Outcome::Done);
        EXPECT_EQ(dir.read("copy.txt"), bytes);
    }
    EXPECT_TRUE(boxes.shown.empty());
    // Besides the fixture's work entry only the two files remain, so no working file stays beside
    // the destination.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"copy.txt", "source.txt", "work"}));
}

TEST_F(CopyFileTest, MissingSourceLeavesDestinationAlone)
{
    dir.write("copy.txt", "earlier copy");
    EXPECT_EQ(copy("missing.txt", "copy.txt"), Outcome::Failed);
    // For a missing source the box carries only its header, with no path or reason after it.
    EXPECT_EQ(shown_texts(), std::vector<std::string>{"Cannot open the source-file !"});
    EXPECT_EQ(shown_titles(), std::vector<std::string>{"There was an error !"});
    EXPECT_EQ(dir.read("copy.txt"), "earlier copy");
}

TEST_F(CopyFileTest, ReadErrorIsNoEndAndNoCopy)
{
    // Reading this process's memory at offset 0 fails with EIO; before, the copy ended there
    // and passed for a whole one.
    dir.write("copy.txt", "earlier copy");
    EXPECT_EQ(copy_file(boxes, "/proc/self/mem", Links::Refuse, dir / "copy.txt", Links::Follow), Outcome::Failed);
    // The read failure is reported under the source-file header, followed by the path and the
    // system's reason, and copy.txt keeps its text.
    EXPECT_EQ(shown_texts(),
              std::vector<std::string>{"Cannot open the source-file !\n/proc/self/mem: input/output error"});
    EXPECT_EQ(dir.read("copy.txt"), "earlier copy");
}

TEST_F(CopyFileTest, DestinationThatCannotBeCreated)
{
    dir.write("source.txt", "text\r\n");
    dir.make_dir("copy.txt");
    EXPECT_EQ(copy("source.txt", "copy.txt"), Outcome::Failed);
    EXPECT_EQ(shown_texts(), std::vector<std::string>{"Cannot open the destination-file !\n" + (dir / "copy.txt") +
                                                      ": it is a directory, not a regular file"});
    EXPECT_EQ(dir.read("source.txt"), "text\r\n");
}

TEST_F(CopyFileTest, FailedCopyLeavesTheDestinationWhole)
{
    struct Case {
        const char* what;
        bool full_disk;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"disk full while writing", true,
         "Cannot write the destination-file !\n" + (dir / "copy.txt") +
             ": the file would grow beyond the size allowed"},
        {"a directory where the new file must be made", false,
         "Cannot open the destination-file !\n" + (dir / "copy.txt") + ": the new file " +
             (dir / ".copy.txt.nimbrel-new") + " cannot be made: something else stands in its place"},
    };
    // 200002 bytes, far over the 1000-byte limit used below, so writing fails partway through.
    dir.write("source.txt", std::string(200000, 'x') + "\r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.shown.clear();
        dir.write("copy.txt", "earlier copy\r\n");
        if (c.full_disk) {
            // The limit object lives only in this block, so it covers just this one copy.
            const FileSizeLimit full(1000);
            EXPECT_EQ(copy("source.txt", "copy.txt"), Outcome::Failed);
        } else {
            // A directory at the name of the new file made beside the destination stops the copy
            // before it writes anything.
            dir.make_dir(".copy.txt.nimbrel-new");
            EXPECT_EQ(copy("source.txt", "copy.txt"), Outcome::Failed);
        }
        EXPECT_EQ(shown_texts(), std::vector<std::string>{c.text});
        // copy.txt keeps its text in both cases: the bytes go to the new file first, never
        // straight into the destination.
        EXPECT_EQ(dir.read("copy.txt"), "earlier copy\r\n");
        // A partly written new file is removed after the failed write; the directory the test put
        // there is left in place.
        EXPECT_EQ(dir.exists(".copy.txt.nimbrel-new"), !c.full_disk);
    }
}

TEST_F(CopyFileTest, LinksAreFollowedOnlyWhereAsked)
{
    dir.make_dir("shared");
    dir.write("shared/descript.ion", "old\r\n");
    dir.write("source.txt", "new\n");
    ASSERT_EQ(symlink("shared/descript.ion", (dir / "descript.ion").c_str()), 0);
    ASSERT_EQ(symlink("source.txt", (dir / "source-link.txt").c_str()), 0);

    // A working file is never written through a link nor read through one.
    EXPECT_EQ(copy_file(boxes, dir / "source.txt", Links::Follow, dir / "descript.ion", Links::Refuse),
              Outcome::Failed);
    // copy refuses a link as the source, so even a link to a good file fails.
    EXPECT_EQ(copy("source-link.txt", "descript.ion"), Outcome::Failed);
    // Boxes come in call order: the refused destination of the first call, then the refused source
    // of the second.
    EXPECT_EQ(shown_texts(), (std::vector<std::string>{
                                 "Cannot open the destination-file !\n" + (dir / "descript.ion") +
                                     ": it is a symbolic link, not a regular file",
                                 "Cannot open the source-file !\n" + (dir / "source-link.txt") +
                                     ": it is a symbolic link, not a regular file",
                             }));
    EXPECT_EQ(dir.read("shared/descript.ion"), "old\r\n");

    // The user's file behind a link is replaced, the link stays.
    boxes.shown.clear();
    EXPECT_EQ(copy("source.txt", "descript.ion"), Outcome::Done);
    EXPECT_TRUE(boxes.shown.empty());
    // The link itself stays, with the same target text, while the file it points to gets the new
    // bytes.
    EXPECT_EQ(link_text("descript.ion"), "shared/descript.ion");
    EXPECT_EQ(dir.read("shared/descript.ion"), "new\n");
    EXPECT_EQ(dir.names("shared"), std::vector<std::string>{"descript.ion"});
}

} // namespace
} // namespace nimbrel::test
