#include "wildcard.h"

#include "ascii.h"
#include "utf8.h"

namespace nimbrel {

namespace {

// Greedy matching that returns to the last '*' on a mismatch: linear in the common case,
// never exponential.
bool match(std::string_view pattern, std::string_view name)
{
    constexpr std::size_t none = std::string_view::npos;
    std::size_t p = 0, n = 0, star_p = none, star_n = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star_p = ++p;
            star_n = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n += utf8_char_size(name, n);
        } else if (p < pattern.size() && ascii_upper(pattern[p]) == ascii_upper(name[n])) {
            ++p;
            ++n;
        } else if (star_p != none) {
            star_n += utf8_char_size(name, star_n);
            n = star_n;
            p = star_p;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// Stars alone, or stars followed by ".*": every name matches, the empty one too. "*.*"
// is the pattern of nearly every listing, so it is not walked name by name.
bool takes_every_name(std::string_view pattern)
{
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*")
        pattern.remove_suffix(2);
    return !pattern.empty() && pattern.find_first_not_of('*') == std::string_view::npos;
}

} // namespace

bool wildcard_match(std::string_view pattern, std::string_view name)
{
    if (pattern.empty())
        return false;
    if (takes_every_name(pattern))
        return true;
    if (match(pattern, name))
        return true;
    const std::size_t size = pattern.size();
    if (size >= 2 && pattern[size - 2] == '.' && pattern[size - 1] == '*') {
        const std::string_view shorter = pattern.substr(0, size - 2);
        return !shorter.empty() && match(shorter, name);
    }
    return false;
}

} // namespace nimbrel
