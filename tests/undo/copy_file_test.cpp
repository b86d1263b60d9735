#include "undo_fixture.h"

#include <unistd.h>

namespace nimbrel::test {
namespace {

struct CopyCase {
    const char* what;
    std::string source;
    std::string copy;
};

class CopyFileTest : public UndoFixture {};

TEST_F(CopyFileTest, CopiesTextConvertingLineEnds)
{
    const std::string long_line(70000, 'x');
    const std::vector<CopyCase> cases = {
        {"CR LF lines", "one\r\ntwo\r\n", "one\r\ntwo\r\n"},
        {"lone line feeds", "one\ntwo\n", "one\r\ntwo\r\n"},
        {"lone carriage return lost", "a\rb\r\n", "ab\r\n"},
        {"data ends at 0x1A", std::string("keep\r\n\x1A" "dropped\r\n", 16), "keep\r\n"},
        {"empty source", "", ""},
        {"no final line end", "last", "last"},
        {"line longer than any buffer", long_line + "\r\n" + long_line, long_line + "\r\n" + long_line},
        {"non-ASCII bytes", "\xC3\x84rger.txt \xFF\r\n", "\xC3\x84rger.txt \xFF\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("source.txt", c.source);
        dir.write("copy.txt", "old content that must go");
        EXPECT_EQ(copy_file(boxes, dir / "source.txt", dir / "copy.txt"), 1);
        EXPECT_EQ(dir.read("copy.txt"), c.copy);
    }
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(CopyFileTest, MissingSourceLeavesDestinationAlone)
{
    dir.write("copy.txt", "earlier copy");
    EXPECT_EQ(copy_file(boxes, dir / "missing.txt", dir / "copy.txt"), 0);
    EXPECT_EQ(shown_texts(), std::vector<std::string>{"Cannot open the source-file !"});
    EXPECT_EQ(shown_titles(), std::vector<std::string>{"There was an error !"});
    EXPECT_EQ(dir.read("copy.txt"), "earlier copy");
}

TEST_F(CopyFileTest, DestinationThatCannotBeCreated)
{
    dir.write("source.txt", "text\r\n");
    dir.make_dir("copy.txt");
    EXPECT_EQ(copy_file(boxes, dir / "source.txt", dir / "copy.txt"), 0);
    EXPECT_EQ(shown_texts(), std::vector<std::string>{"Cannot open the destination-file !"});
    EXPECT_EQ(dir.read("source.txt"), "text\r\n");
}

TEST_F(CopyFileTest, FailedWriteIsNotACopy)
{
    dir.write("source.txt", std::string(200000, 'x') + "\r\n");
    {
        const FileSizeLimit full(1000);
        EXPECT_EQ(copy_file(boxes, dir / "source.txt", dir / "copy.txt"), 0);
    }
    EXPECT_EQ(shown_texts(), std::vector<std::string>{"Cannot write the destination-file !"});
}

} // namespace
} // namespace nimbrel::test
