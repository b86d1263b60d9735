/*
 * Cuts description-file bytes into lines that keep their line ends, strips a line end, and spots
 * UTF-16 or UTF-32 text that byte-wise line edits would corrupt. Byte-order marks are checked
 * first, then NUL bytes in the first line.
 */
#include "description_text.h"

namespace nimbrel {

std::vector<std::string> split_lines_keeping_ends(std::string_view bytes)
{
    std::vector<std::string> lines;
    while (!bytes.empty()) {
        const std::size_t newline = bytes.find('\n');
        // A last line without LF takes the rest: "a\r\nb" gives "a\r\n", then "b".
        const std::size_t length = newline == std::string_view::npos ? bytes.size() : newline + 1;
        lines.emplace_back(bytes.substr(0, length));
        bytes.remove_prefix(length);
    }
    return lines;
}

std::string_view without_line_end(std::string_view line)
{
    if (!line.empty() && line.back() == '\n') {
        line.remove_suffix(1);
        // A CR is removed only before a removed LF, so a lone trailing CR stays in the line.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
    }
    return line;
}

std::string unchangeable_encoding(std::string_view bytes)
{
    const auto starts_with = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
    // The four-byte marks first: the UTF-32 little-endian one begins like the UTF-16 one.
    if (starts_with(std::string_view("\xFF\xFE\0\0", 4)))
        return "UTF-32 (little-endian) text, by its byte-order mark";
    if (starts_with(std::string_view("\0\0\xFE\xFF", 4)))
        return "UTF-32 (big-endian) text, by its byte-order mark";
    if (starts_with("\xFF\xFE"))
        return "UTF-16 (little-endian) text, by its byte-order mark";
    if (starts_with("\xFE\xFF"))
        return "UTF-16 (big-endian) text, by its byte-order mark";

    // With no LF, find gives npos and substr takes every byte.
    const std::string_view first_line = bytes.substr(0, bytes.find('\n'));
    if (first_line.find('\0') == std::string_view::npos)
        return {};
    // Where the NUL bytes stand around the first character tells the width and byte order.
    const auto nul = [&](std::size_t i) { return i < bytes.size() && bytes[i] == '\0'; };
    std::string encoding = "UTF-16 or UTF-32 text";
    // UTF-32 is tested before UTF-16 because "A\0\0\0" also fits the UTF-16 little-endian test;
    // bytes past the end count as not NUL.
    if (nul(0) && nul(1) && nul(2) && !nul(3))
        encoding = "UTF-32 (big-endian) text";
    else if (!nul(0) && nul(1) && nul(2) && nul(3))
        encoding = "UTF-32 (little-endian) text";
    else if (nul(0) && !nul(1))
        encoding = "UTF-16 (big-endian) text";
    else if (!nul(0) && nul(1))
        encoding = "UTF-16 (little-endian) text";
    // NULs only later in the first line leave the general label.
    return encoding + ", by the NUL bytes in its first line";
}

} // namespace nimbrel
