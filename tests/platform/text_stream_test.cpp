#include "platform/text_stream.h"

#include "test_dir.h"

#include <gtest/gtest.h>

using namespace nimbrel;
using nimbrel::test::TestDir;

namespace {

std::vector<std::string> read_lines(const std::string& path)
{
    TextReader reader;
    EXPECT_TRUE(reader.open(path));
    std::vector<std::string> lines;
    std::string line;
    while (reader.read_line(line))
        lines.push_back(line);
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
    const std::string long_line(200000, 'x');
    TextWriter writer;
    ASSERT_TRUE(writer.open(dir / "long.txt"));
    writer.write_line(long_line);
    writer.write_line("next");
    writer.close();
    EXPECT_EQ(read_lines(dir / "long.txt"), (std::vector<std::string>{long_line, "next"}));
}

TEST(TextStreams, ByteReadingAndRewind)
{
    TestDir dir;
    dir.write("in.txt", "ab\r\nc\x1a" "d");
    TextReader reader;
    ASSERT_TRUE(reader.open(dir / "in.txt"));
    std::string bytes;
    for (int c; (c = reader.read_byte()) != -1;)
        bytes.push_back(static_cast<char>(c));
    EXPECT_EQ(bytes, "ab\nc");
    reader.rewind();
    std::string line;
    ASSERT_TRUE(reader.read_line(line));
    EXPECT_EQ(line, "ab");

    TextReader missing;
    EXPECT_FALSE(missing.open(dir / "missing.txt"));
    EXPECT_FALSE(missing.read_line(line));
    EXPECT_EQ(missing.read_byte(), -1);

    TextWriter blocked;
    dir.make_dir("blocked");
    EXPECT_FALSE(blocked.open(dir / "blocked"));
}
