#pragma once
// The numeric limits that the change handlers of the main window's number fields keep.
#include <string>
#include <string_view>

namespace nimbrel {

struct RangeLimit {
    const char* field;
    int lower;
    int upper;
};

inline constexpr RangeLimit kRangeLimits[] = {
    {"position_delete", 1, 254}, {"anzahl_delete", 1, 254},   {"position_add", 0, 254},
    {"digits_number", 1, 6},     {"position_number", 0, 254}, {"start_number", 1, 32767},
};

// The text a number field must show after a change to `text`: the lower bound's digits
// below it, the upper bound's above it, otherwise `text` exactly as typed (05 stays 05).
// Throws ConversionError when `text` is no whole number; the field then keeps it.
std::string text_within_limits(std::string_view text, int lower, int upper);

} // namespace nimbrel
