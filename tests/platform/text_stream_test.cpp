/*
 * Exercises TextWriter and TextReader as a pair. The writer turns every line feed it is given into
 * CR LF, and opening it empties the file. The reader splits lines at LF, drops every CR and stops
 * at the first 0x1A byte, and it reports a failed read as Failed rather than End. Both open only
 * regular files, and the reader follows a symbolic link only with Links::Follow. Status carries
 * the errno and a readable reason out of each failure.
 */
#include "platform/text_stream.h"

#include "test_dir.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace nimbrel;
using nimbrel::test::TestDir;

namespace {

// The loop stops on any result other than Line, so the status check afterwards tells a clean end
// from a failure.
std::vector<std::string> read_lines(const std::string& path)
{
    TextReader reader;
    EXPECT_TRUE(reader.open(path));
    std::vector<std::string> lines;
    std::string line;
    while (reader.read_line(line) == ReadResult::Line)
        lines.push_back(line);
    EXPECT_TRUE(reader.status().ok());
    return lines;
}

} // namespace

TEST(TextStreams, WritingStoresEachLineFeedAsCrLf)
{
    TestDir dir;
    TextWriter writer;
    ASSERT_TRUE(writer.open(dir / "out.txt"));
    writer.write_line("first");
    writer.write_line("");
    writer.write_line("two\nlines");
    // write adds no line end of its own, so "end" is stored bare, while the empty line inside the
    // text becomes a lone CR LF.
    writer.write("a\nb\n\nend");
    EXPECT_TRUE(writer.close());
    EXPECT_EQ(dir.read("out.txt"), "first\r\n\r\ntwo\r\nlines\r\na\r\nb\r\n\r\nend");

    ASSERT_TRUE(writer.open(dir / "out.txt"));  // opening again empties the file
    EXPECT_TRUE(writer.close());
    EXPECT_EQ(dir.read("out.txt"), "");
}

TEST(TextStreams, ReadingDropsCrAndEndsAt1A)
{
    TestDir dir;
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    // A CR is dropped wherever it stands, so "lone\rcr\r\n" gives the single line lonecr and
    // "\r\r\r" gives no line at all. A last line without LF still counts, and nothing after 0x1A
    // is read, even in mid-line.
    const Case cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"lone\nlf\n", {"lone", "lf"}},
        {"lone\rcr\r\n", {"lonecr"}},
        {"a\r\nlast", {"a", "last"}},
        {"a\r\n\x1a" "after\r\n", {"a"}},
        {"mid\x1a" "dle\r\n", {"mid"}},
        {"\r\n\r\n", {"", ""}},
        {"\r\r\r", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        dir.write("in.txt", c.bytes);
        EXPECT_EQ(read_lines(dir / "in.txt"), c.lines) << c.bytes;
    }
}

TEST(TextStreams, LongLinesAreReadWholeAcrossBuffers)
{
    TestDir dir;
    // The line must come back whole and be followed by "next", so pieces of one line read
    // separately are joined.
    const std::string long_line(200000, 'x');
    TextWriter writer;
    ASSERT_TRUE(writer.open(dir / "long.txt"));
    writer.write_line(long_line);
    writer.write_line("next");
    ASSERT_TRUE(writer.close());
    EXPECT_EQ(read_lines(dir / "long.txt"), (std::vector<std::string>{long_line, "next"}));
}

TEST(TextStreams, ByteReadingAndRewind)
{
    TestDir dir;
    dir.write("in.txt", "ab\r\nc\x1a" "d");
    TextReader reader;
    ASSERT_TRUE(reader.open(dir / "in.txt"));
    std::string bytes;
    // read_byte also drops CR and stops at 0x1A, so "ab\r\nc\x1Ad" yields "ab\nc".
    for (unsigned char c = 0; reader.read_byte(c) == ByteRead::Byte;)
        bytes.push_back(static_cast<char>(c));
    EXPECT_EQ(bytes, "ab\nc");
    // rewind starts over from the first byte, even after the 0x1A end was reached.
    reader.rewind();
    std::string line;
    ASSERT_EQ(reader.read_line(line), ReadResult::Line);
    EXPECT_EQ(line, "ab");

    TextReader missing;
    EXPECT_FALSE(missing.open(dir / "missing.txt"));
    // A reader whose open failed acts like an empty file and leaves the output byte untouched.
    EXPECT_EQ(missing.read_line(line), ReadResult::End);
    unsigned char byte = 'x';
    EXPECT_EQ(missing.read_byte(byte), ByteRead::End);
    EXPECT_EQ(byte, 'x');

    TextWriter blocked;
    dir.make_dir("blocked");
    EXPECT_FALSE(blocked.open(dir / "blocked"));
}

TEST(TextStreams, ReadErrorIsNeverTakenForTheEnd)
{
    // Reading this process's memory at offset 0 fails with EIO: a real file that fails.
    TextReader reader;
    ASSERT_TRUE(reader.open("/proc/self/mem", Links::Follow));
    std::string line;
    EXPECT_EQ(reader.read_line(line), ReadResult::Failed);
    EXPECT_EQ(reader.status().error, EIO);
    unsigned char byte = 0;
    EXPECT_EQ(reader.read_byte(byte), ByteRead::Failed);

    // The list starts non-empty to show that a failed read leaves it empty, not holding old or
    // partial lines.
    std::vector<std::string> lines{"kept?"};
    const Status read = read_text_lines("/proc/self/mem", lines, Links::Follow);
    EXPECT_EQ(read.error, EIO);
    EXPECT_EQ(read.reason(), "input/output error");
    EXPECT_TRUE(lines.empty());
}

TEST(TextStreams, OnlyRegularFilesAreOpenedAndLinksOnlyWhenAsked)
{
    TestDir dir;
    dir.write("target.txt", "keep\r\n");
    ASSERT_EQ(symlink((dir / "target.txt").c_str(), (dir / "link.txt").c_str()), 0);
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    dir.make_dir("folder");

    const struct {
        const char* name;
        const char* reason;
    } refused[] = {
        {"link.txt", "it is a symbolic link, not a regular file"},
        {"fifo", "it is a FIFO, not a regular file"},
        {"folder", "it is a directory, not a regular file"},
    };
    // Writer and reader both refuse each entry without following the link, the reader's reason
    // names the kind of file found, and neither stays open afterwards.
    for (const auto& row : refused) {
        SCOPED_TRACE(row.name);
        TextWriter writer;
        const Status written = writer.open(dir / row.name);  // never blocks on the FIFO
        EXPECT_FALSE(written.ok());
        TextReader reader;
        const Status read = reader.open(dir / row.name);
        EXPECT_FALSE(read.ok());
        EXPECT_EQ(read.reason(), row.reason);
        EXPECT_FALSE(writer.is_open());
        EXPECT_FALSE(reader.is_open());
    }
    EXPECT_EQ(dir.read("target.txt"), "keep\r\n");  // nothing written through the link

    // Asked to, a reader follows the link to the regular file behind it.
    std::vector<std::string> lines;
    // With Links::Follow the target is read, and its CR LF ending is dropped.
    EXPECT_TRUE(read_text_lines(dir / "link.txt", lines, Links::Follow));
    EXPECT_EQ(lines, std::vector<std::string>{"keep"});
    TextReader fifo;
    // Following links does not widen the rule: a FIFO is still refused.
    EXPECT_FALSE(fifo.open(dir / "fifo", Links::Follow));
}

TEST(TextStreams, WriteFailureIsReportedWithItsReason)
{
    TestDir dir;
    TextWriter writer;
    ASSERT_TRUE(writer.open(dir / "out.txt"));
    Status closed;
    {
        // Under a 1000-byte limit the 131072-byte line cannot be stored, and the failure shows at
        // close, the first call checked, as EFBIG with its own reason.
        const nimbrel::test::FileSizeLimit full(1000);
        writer.write_line(std::string(1 << 17, 'x'));
        closed = writer.close();
    }
    EXPECT_EQ(closed.error, EFBIG);
    EXPECT_EQ(closed.reason(), "the file would grow beyond the size allowed");
}
