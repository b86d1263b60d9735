#pragma once
// Small byte rules the whole program shares: the letters a-z and A-Z are the only ones
// that match regardless of case, and three bytes cannot stand inside a line of a working
// file.
#include <algorithm>
#include <string>
#include <string_view>

namespace nimbrel {

// a-z to A-Z; every other byte, accented letters' bytes included, stays as it is.
inline unsigned char ascii_upper(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 0x20) : byte;
}

inline bool ascii_equal_folded(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return ascii_upper(x) == ascii_upper(y); });
}

// The text with a-z made A-Z: a key under which names equal but for those letters meet.
inline std::string ascii_folded(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(ascii_upper(c));
    return result;
}

// LF, CR or 0x1A: the line-based working files cannot carry such a text in one line.
// One pass over the text, not one search per byte as find_first_of makes.
inline bool holds_line_break(std::string_view text)
{
    for (const char c : text)
        if (c == '\n' || c == '\r' || c == '\x1a')
            return true;
    return false;
}

} // namespace nimbrel
