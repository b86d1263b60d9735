/*
 * Checks the text helpers the undo uses on description files. split_lines_keeping_ends cuts bytes
 * into lines that join back to the input exactly, and without_line_end strips a single CR LF or
 * lone LF. unchangeable_encoding names an encoding that cannot be edited byte for byte, or gives
 * an empty string when the bytes can be edited as they are. Each table case runs under
 * SCOPED_TRACE, so a failure names its case.
 */
#include "undo/description_text.h"

#include <gtest/gtest.h>

namespace nimbrel::test {
namespace {

// Only LF ends a line: a CR alone or a 0x1A byte stays inside its line, and a last line without LF
// is kept as it is. For example, "a x\rb y\r\n" is one line, since its first CR has no LF after
// it.
TEST(DescriptionText, LinesAreCutAfterLineFeedsOnly)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"CR LF lines", "a x\r\nb y\r\n", {"a x\r\n", "b y\r\n"}},
        {"lone line feeds", "a x\nb y\n", {"a x\n", "b y\n"}},
        {"lone CR inside a line", "a x\rb y\r\n", {"a x\rb y\r\n"}},
        {"0x1A inside a line", "a \x1A x\r\nb y", {"a \x1A x\r\n", "b y"}},
        {"last line without end", "a x\r\nb y", {"a x\r\n", "b y"}},
        {"last line ending in a lone CR", "a x\r", {"a x\r"}},
        {"empty lines", "\n\r\n\n", {"\n", "\r\n", "\n"}},
        {"no bytes", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> lines = split_lines_keeping_ends(c.bytes);
        EXPECT_EQ(lines, c.lines);
        // Joining the lines must give back the input exactly, so the split neither drops nor adds
        // a byte. With no bytes, both the list and the join are empty.
        std::string joined;
        for (const auto& line : lines)
            joined += line;
        EXPECT_EQ(joined, c.bytes);
    }
}

TEST(DescriptionText, LineEndIsCrLfOrLoneLf)
{
    // Only one line end is taken off, so "a x\r\r\n" keeps its first CR. A lone trailing CR is not
    // a line end, so "a x\r" comes back unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"a x\r\n", "a x"}, {"a x\n", "a x"}, {"a x", "a x"},         {"a x\r", "a x\r"},
        {"a x\r\r\n", "a x\r"}, {"\r\n", ""}, {"\n", ""},             {"", ""},
    };
    for (const auto& [line, text] : cases)
        EXPECT_EQ(without_line_end(line), text) << line;
}

// An empty result means the bytes may be edited as they are: ASCII, UTF-8 with its mark, code-page
// bytes, and even a NUL after the first line. Otherwise the text names the width and byte order
// and says whether the byte-order mark or the NUL bytes in the first line told it. A NUL that fits
// neither width gives the "UTF-16 or UTF-32" answer.
TEST(DescriptionText, EncodingsThatCannotBeChangedByteForByte)
{
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::string bytes;
        std::string encoding;
    };
    const std::vector<Case> cases = {
        {"ASCII", "a.jpg x\r\n", ""},
        {"UTF-8 with byte-order mark", "\xEF\xBB\xBF" "\xC3\xA4.jpg x\r\n", ""},
        {"code page byte", "\xE4.jpg x\r\n", ""},
        {"NUL byte after the first line", "a.jpg x\r\nb\0c\r\n"s, ""},
        {"no bytes", "", ""},
        {"UTF-16 little-endian mark", "\xFF\xFE" "a\0"s, "UTF-16 (little-endian) text, by its byte-order mark"},
        {"UTF-16 big-endian mark", "\xFE\xFF\0a"s, "UTF-16 (big-endian) text, by its byte-order mark"},
        {"UTF-32 little-endian mark", "\xFF\xFE\0\0a\0\0\0"s, "UTF-32 (little-endian) text, by its byte-order mark"},
        {"UTF-32 big-endian mark", "\0\0\xFE\xFF\0\0\0a"s, "UTF-32 (big-endian) text, by its byte-order mark"},
        {"UTF-16 little-endian without mark", "a\0.\0j\0 \0x\0\r\0\n\0"s,
         "UTF-16 (little-endian) text, by the NUL bytes in its first line"},
        {"UTF-16 big-endian without mark", "\0a\0.\0j\0 \0x\0\r\0\n"s,
         "UTF-16 (big-endian) text, by the NUL bytes in its first line"},
        {"UTF-32 little-endian without mark", "a\0\0\0x\0\0\0"s,
         "UTF-32 (little-endian) text, by the NUL bytes in its first line"},
        {"UTF-32 big-endian without mark", "\0\0\0a\0\0\0x"s,
         "UTF-32 (big-endian) text, by the NUL bytes in its first line"},
        {"NUL later in the first line", "a.jpg x\0y\n"s, "UTF-16 or UTF-32 text, by the NUL bytes in its first line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(unchangeable_encoding(c.bytes), c.encoding);
    }
}

} // namespace
} // namespace nimbrel::test
