/*
 * Parses a whole string as a signed decimal int, counting in long long, and throws ConversionError
 * on empty, partial or out-of-range text.
 */
#include "convert.h"

#include "errors.h"

#include <climits>
#include <string>

namespace nimbrel {

int to_int(std::string_view text)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t first_digit = i;
    long long value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        // Stopping past INT_MAX + 1 keeps a long digit run from overflowing; the break leaves i
        // short of the end, so the next check throws. INT_MAX + 1 itself passes, so "-2147483648"
        // becomes INT_MIN.
        if (value > static_cast<long long>(INT_MAX) + 1)
            break;
    }
    if (i == first_digit || i != text.size())
        throw ConversionError("'" + std::string(text) + "' is not a valid integer value");
    if (negative)
        value = -value;
    if (value < INT_MIN || value > INT_MAX)
        throw ConversionError("'" + std::string(text) + "' is not a valid integer value");
    return static_cast<int>(value);
}

} // namespace nimbrel
