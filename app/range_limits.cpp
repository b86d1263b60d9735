/*
 * Replaces a number field's text with the bound it passes, and otherwise returns it as typed, so
 * leading zeros survive.
 */
#include "range_limits.h"

#include "platform/convert.h"

namespace nimbrel {

std::string text_within_limits(std::string_view text, int lower, int upper)
{
    const int value = to_int(text);
    if (value < lower)
        return std::to_string(lower);
    if (value > upper)
        return std::to_string(upper);
    return std::string(text);
}

} // namespace nimbrel
