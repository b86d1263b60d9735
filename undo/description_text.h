#pragma once
// The description file as bytes: its lines with their line ends, and the encodings whose
// text this program cannot change without corrupting it.
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// The bytes cut after each line feed: every line keeps its line end, LF or CR LF, and a last
// line without one stays without. A CR elsewhere and a 0x1A are bytes of their line. Joined,
// the lines give back the bytes.
std::vector<std::string> split_lines_keeping_ends(std::string_view bytes);

// A line without its line end (a CR LF, or a lone LF).
std::string_view without_line_end(std::string_view line);

// "" for text whose bytes can be changed line by line (ASCII, UTF-8 with or without a
// byte-order mark, any 8-bit code page); otherwise the encoding and how it was told, for a
// message: UTF-16 or UTF-32, by its byte-order mark or by NUL bytes in its first line.
std::string unchangeable_encoding(std::string_view bytes);

} // namespace nimbrel
