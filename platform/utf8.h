#pragma once
// A character is one UTF-8 encoded code point; a byte that is not part of a valid
// sequence counts as one character of its own.
#include <cstddef>
#include <string_view>

namespace nimbrel {

// Bytes taken by the character that starts at byte `pos` (1 at an invalid byte).
std::size_t utf8_char_size(std::string_view text, std::size_t pos);

// Number of characters.
std::size_t utf8_length(std::string_view text);

// Byte offset of the character with index `chars` (clamped to the text's size).
std::size_t utf8_offset(std::string_view text, std::size_t chars);

} // namespace nimbrel
