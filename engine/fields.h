#pragma once
// The fields of the main window that the rename processes read and the argument string
// sets: one table. A field's row says what the field is (its kind, its page, its value at
// start, its limits, its spin button, its place in the argument string); where it stands
// and what its caption says is the window's (app/page_layout). The automation builds its
// argument rows from it, a run without a window its values, and the tests their defaults.
#include "control_names.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace nimbrel {

// Characters a pattern or a directory may have at most where the program holds it as one
// name (a file name of 255 bytes and more never reaches it).
inline constexpr int kNameChars = 259;
// Characters the user can type into a text field of a page.
inline constexpr int kFieldTextChars = 254;

// The operations, in the order of the table of operations (engine/operations.h), which is
// the order of the window's pages.
enum class Operation { Delete, Add, Number, Exchange, Template };

// Choice: a box of items (the Template page's order), read and set as a radio group is.
enum class FieldKind { Text, Number, Radio, Check, Choice };

// How a field of the argument string (from field 3 on) sets the control.
enum class ArgumentUse {
    None,
    Text,       // the field as it stands
    DatedText,  // "\date" made today's date first
    Numeric,    // the text, brought within the field's bounds; the spin button follows
    Choice,     // first character `letter` selects item `letter_item`
    Check,      // first character `letter` checks the box
    Rest,       // the field and every field after it, the commas between them included
};

struct SpinDefinition {
    std::string_view name;  // empty: the field has none
    int lower = 0;
    int upper = 0;
};

struct FieldDefinition {
    std::string_view name;
    FieldKind kind = FieldKind::Text;
    // The operation whose page holds the field; none for a field of the window itself.
    std::optional<Operation> page;

    // Edit fields: the text at start. Number: the change handler keeps the value within
    // lower..upper. Text: at most `upper` characters can be typed (0: no limit).
    std::string_view start_text;
    int lower = 0;
    int upper = 0;
    SpinDefinition spin;

    // Radio groups (two items) and the check box.
    int start_item = 0;
    bool start_checked = false;

    // The argument string's field (3 and on) that sets it; 0: none.
    int argument = 0;
    ArgumentUse use = ArgumentUse::None;
    char letter = 0;
    int letter_item = 0;
};

const std::vector<FieldDefinition>& fields();

// The field of that name; a name the table lacks is a programming error (std::logic_error).
const FieldDefinition& field(std::string_view name);
// The fields that the argument string of `operation` sets, in the order of its fields.
std::vector<const FieldDefinition*> argument_fields(Operation operation);

// The text a number field shows after its text became `text`: the lower bound's digits
// below it, the upper bound's above it, otherwise `text` exactly as typed (05 stays 05).
// Throws ConversionError when `text` is no whole number; the field then keeps it.
std::string text_within_limits(std::string_view text, int lower, int upper);

} // namespace nimbrel
