/*
 * Applies the name rules of a rename (exchange, delete, add and number) to one file name, working
 * on its stem, the part before the last dot, so that the extension stays unless a rule touches it.
 * The positions and counts given are in characters, counted from the left or, with kFromTheRight,
 * from the right, and are turned into byte offsets through the UTF-8 helpers before the name is
 * cut. Each rule writes the new name into the caller's string; delete and number clear it and
 * return a RuleFailure when the start lies outside the stem or the digits cannot number every
 * file.
 */
#include "name_rules.h"

#include "platform/ascii.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cmath>

namespace nimbrel {

namespace {

// Longest number text made; a name that long is refused by every file system anyway.
constexpr int kMaxNumberDigits = 1000;

long long char_count(std::string_view text) { return static_cast<long long>(utf8_length(text)); }

// Byte offset of the character with index `chars` (0 up to the text's length).
std::size_t offset_of(std::string_view text, long long chars)
{
    return utf8_offset(text, static_cast<std::size_t>(std::max(chars, 0LL)));
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The position as typed, counted from the right when asked, clipped into the stem.
long long insertion_point(long long stem_chars, int typed, int counting)
{
    long long p = typed;
    if (counting == kFromTheRight)
        p = stem_chars - p + 1;
    return std::max(std::min(p, stem_chars), 0LL);
}

// The start character counted from the left (1 is the first).
long long left_start(long long stem_chars, int start, int counting)
{
    // Not clipped: a start outside the stem stays outside, which delete_start_within_stem then
    // refuses.
    return counting == kFromTheRight ? stem_chars - start + 1 : start;
}

} // namespace

std::string_view stem_of(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    // A name whose only dot is its first character (".profile") is all stem, with no extension.
    return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

int extension_length(std::string_view name)
{
    return static_cast<int>(utf8_length(name.substr(stem_of(name).size())));
}

void exchange_name(std::string_view name, std::string_view search, std::string_view with, std::string& result)
{
    result.clear();
    if (search.empty()) {
        result.assign(name);
        return;
    }
    std::size_t p = 0;
    while (p < name.size()) {
        // Matches compare ASCII letters without regard to case and do not overlap: each match is
        // skipped whole before the search goes on.
        if (name.size() - p >= search.size() && ascii_equal_folded(name.substr(p, search.size()), search)) {
            result += with;
            p += search.size();
        } else {
            result += name[p++];
        }
    }
}

bool delete_start_within_stem(std::string_view name, int start, int counting)
{
    const long long n = char_count(stem_of(name));
    const long long s = left_start(n, start, counting);
    return s >= 1 && s <= n;
}

RuleFailure delete_name(std::string_view name, const DeleteValues& values, std::string& result)
{
    result.clear();
    if (!delete_start_within_stem(name, values.start, values.counting))
        return RuleFailure::StartOutsideStem;
    const std::string_view stem = stem_of(name);
    const long long n = char_count(stem);
    long long s = left_start(n, values.start, values.counting);
    long long c = values.count;
    // Toward the right the count is cut at the stem's end: in stem "abcdef", start 5 and count 3
    // remove only "ef".
    if (values.direction == kToTheRightSide) {
        if (s + c - 1 > n)
            c = n - s + 1;
    } else {
        // Toward the left the start is the last character removed: start 2 and count 3 would begin
        // before the first character, so only "ab" of "abcdef" is removed.
        long long first = s - c + 1;
        if (first < 1) {
            c = s;
            first = 1;
        }
        s = first;
    }
    c = std::max(c, 0LL);
    const std::size_t from = offset_of(stem, s - 1);
    const std::size_t to = offset_of(stem, s - 1 + c);
    result.assign(name.substr(0, from)).append(name.substr(to));
    return RuleFailure::None;
}

void add_name(std::string_view name, const AddValues& values, std::string& result)
{
    const std::string_view stem = stem_of(name);
    const std::size_t at = offset_of(stem, insertion_point(char_count(stem), values.position, values.counting));
    result.assign(name.substr(0, at)).append(values.text).append(name.substr(at));
}

bool enough_digits(long long file_count, int digits)
{
    // The numbers must fit in the digits: 2 digits allow up to 99 files.
    return static_cast<double>(file_count) <= std::pow(10.0, digits) - 1;
}

std::string number_text(long long value, int digits)
{
    std::string text = std::to_string(value < 0 ? -value : value);
    const std::size_t width = static_cast<std::size_t>(std::clamp(digits, 0, kMaxNumberDigits));
    if (text.size() < width)
        text.insert(0, width - text.size(), '0');
    // The sign goes before the zeros, outside the width: -7 with 3 digits gives "-007".
    if (value < 0)
        text.insert(0, 1, '-');
    return text;
}

RuleFailure number_name(std::string_view name, const NumberValues& values, long long number, long long file_count,
                        std::string& result)
{
    result.clear();
    if (!enough_digits(file_count, values.digits))
        return RuleFailure::NotEnoughDigits;
    const std::string_view stem = stem_of(name);
    std::size_t at = offset_of(stem, insertion_point(char_count(stem), values.position, values.counting));
    // Remove old numbers: the run of digits that holds the character behind the insertion
    // point; the number takes its place.
    std::size_t end = at;
    // The run of digits around the insertion point is replaced: in "img12x", position 4 from the
    // left lands on the "2", the run "12" is widened to both sides, and number 7 with 3 digits
    // gives "img007x".
    if (values.remove_old && at < name.size() && is_digit(name[at])) {
        while (at > 0 && is_digit(name[at - 1]))
            --at;
        end = at;
        while (end < name.size() && is_digit(name[end]))
            ++end;
    }
    result.assign(name.substr(0, at)).append(number_text(number, values.digits)).append(name.substr(end));
    return RuleFailure::None;
}

} // namespace nimbrel
