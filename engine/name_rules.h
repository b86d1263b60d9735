#pragma once
// How each operation makes a new name from a name and the values of its page's fields.
// Pure functions: no field is read, no file is touched, no box is shown.
#include <string>
#include <string_view>

namespace nimbrel {

// Characters of the extension, dot included: the last dot that is not the name's first
// character starts it. 0 when there is none.
int extension_length(std::string_view name);
// The name in front of its extension (the whole name when it has none).
std::string_view stem_of(std::string_view name);

// Why a rule makes no new name.
enum class RuleFailure {
    None,
    StartOutsideStem,  // Delete: the start character lies outside the name before the extension
    NotEnoughDigits,   // Number: too few digits for the number of files
    NoValue,           // Template: the file has none of a field's values (the rule says which)
    BadTemplate,       // Template: the template cannot be parsed (the rule says where)
};

// Counting side of the radio groups "Start counting" and direction of "Delete from first
// character", by item index.
inline constexpr int kFromTheLeft = 0;
inline constexpr int kFromTheRight = 1;
inline constexpr int kToTheLeftSide = 0;
inline constexpr int kToTheRightSide = 1;

// Each rule writes the new name into `result`, whose room is kept from name to name.

// Exchange: every occurrence of `search` (a-z matching A-Z) replaced by `with`, from the
// left, never overlapping, never rescanning inserted text. An empty search text changes
// nothing.
void exchange_name(std::string_view name, std::string_view search, std::string_view with, std::string& result);

// Delete: the start character as typed and its counting side decide whether the name has
// a run to delete at all (the count and the direction are only read when it has).
struct DeleteValues {
    int start = 1;
    int counting = kFromTheLeft;
    int count = 1;
    int direction = kToTheRightSide;
};
bool delete_start_within_stem(std::string_view name, int start, int counting);
RuleFailure delete_name(std::string_view name, const DeleteValues& values, std::string& result);

// Add: the text after `position` characters of the stem, counted from the side chosen.
struct AddValues {
    int position = 0;
    int counting = kFromTheLeft;
    std::string_view text;
};
void add_name(std::string_view name, const AddValues& values, std::string& result);

// Number: the running number with at least `digits` digits at the insertion point,
// optionally in place of the run of digits standing there.
struct NumberValues {
    int position = 0;
    int counting = kFromTheLeft;
    int digits = 2;
    bool remove_old = false;
};
// Whether `digits` digits number `file_count` files (the start number is not looked at).
bool enough_digits(long long file_count, int digits);
// The running number with at least `digits` digits, zero-padded, a minus sign in front.
std::string number_text(long long value, int digits);
RuleFailure number_name(std::string_view name, const NumberValues& values, long long number, long long file_count,
                        std::string& result);

} // namespace nimbrel
