#pragma once
#include <string_view>

namespace nimbrel {

// Optional sign, then one or more decimal digits, within a 32-bit int.
// Anything else throws ConversionError("'<text>' is not a valid integer value").
int to_int(std::string_view text);

} // namespace nimbrel
