/*
 * Walks UTF-8 text one character at a time: utf8_char_size checks a lead byte's range and the
 * bytes after it, and the length and offset functions step through the text by its answers. An
 * invalid byte always counts as one character.
 */
#include "utf8.h"

namespace nimbrel {

std::size_t utf8_char_size(std::string_view text, std::size_t pos)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    std::size_t size;
    // The second byte's range narrows for some lead bytes; later bytes need only be 10xxxxxx.
    unsigned char min2 = 0x80, max2 = 0xBF;  // allowed range of the second byte
    if (lead < 0x80)
        return 1;
    // 0xC0 and 0xC1 could only start overlong forms, so they fall to the invalid case.
    if (lead >= 0xC2 && lead <= 0xDF) {
        size = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3;
        if (lead == 0xE0)
            min2 = 0xA0;  // no overlong forms
        else if (lead == 0xED)
            max2 = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        size = 4;
        if (lead == 0xF0)
            min2 = 0x90;
        else if (lead == 0xF4)
            max2 = 0x8F;  // nothing above U+10FFFF
    } else {
        return 1;
    }
    // A sequence cut short by the end of the text counts only its lead byte.
    if (pos + size > text.size())
        return 1;
    if (byte(pos + 1) < min2 || byte(pos + 1) > max2)
        return 1;
    for (std::size_t k = 2; k < size; ++k)
        if ((byte(pos + k) & 0xC0) != 0x80)
            return 1;
    return size;
}

std::size_t utf8_length(std::string_view text)
{
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); pos += utf8_char_size(text, pos))
        ++count;
    return count;
}

std::size_t utf8_offset(std::string_view text, std::size_t chars)
{
    std::size_t pos = 0;
    // For "Ça" (C3 87 61), one character steps 2 bytes and returns 2; asking past the end stops at
    // the text's size.
    for (; chars > 0 && pos < text.size(); --chars)
        pos += utf8_char_size(text, pos);
    return pos;
}

} // namespace nimbrel
