#pragma once
#include <string_view>

namespace nimbrel {

// '*' any run of characters, '?' exactly one (UTF-8) character, anything else itself;
// A-Z and a-z match regardless of case. A pattern ending in ".*" also matches what the
// pattern without those two characters matches, so "*.*" matches "README".
// An empty pattern matches nothing.
bool wildcard_match(std::string_view pattern, std::string_view name);

} // namespace nimbrel
