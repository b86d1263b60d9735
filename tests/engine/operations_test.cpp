// The tables of fields and operations: their rows hold together, the limits the number
// fields keep, and the fields without a window.
#include "engine/field_values.h"
#include "engine/operations.h"

#include "platform/errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace nimbrel {
namespace {

// One row of the limits table: the text as typed, the two bounds, and the exact text
// text_within_limits must hand back for it.
struct LimitCase {
    const char* text;
    int lower;
    int upper;
    const char* kept;
};

// The text is read as a whole number and compared with the bounds. Below the lower bound it
// becomes the lower bound's digits, above the upper it becomes the upper's, and within the range
// the typed text comes back unchanged, leading zeros and a plus sign included.
TEST(RangeLimits, BelowBecomesLowerAboveBecomesUpperWithinStaysAsTyped)
{
    // Worked rows: "007" in 1..6 reads as 7, above 6, so it becomes "6", while "05" reads as 5 and
    // stays "05". "-0" reads as 0, below 1, so it becomes "1". The two ends of a 32-bit int still
    // read and are clamped.
    const std::vector<LimitCase> cases = {
        {"0", 1, 254, "1"},        {"300", 1, 254, "254"},     {"254", 1, 254, "254"},
        {"255", 1, 254, "254"},    {"1", 1, 254, "1"},         {"05", 1, 6, "05"},
        {"007", 1, 6, "6"},        {"9", 1, 6, "6"},           {"-5", 0, 254, "0"},
        {"-0", 1, 254, "1"},       {"+7", 0, 254, "+7"},       {"0", 1, 32767, "1"},
        {"40000", 1, 32767, "32767"}, {"1000", 1, 32767, "1000"}, {"-2147483648", 0, 254, "0"},
        {"2147483647", 1, 32767, "32767"},
    };
    // The failure message names the text and its bounds, so the failing row can be found among the
    // sixteen.
    for (const LimitCase& c : cases)
        EXPECT_EQ(text_within_limits(c.text, c.lower, c.upper), c.kept)
            << c.text << " in " << c.lower << ".." << c.upper;
}

// Any text that is not a whole number within int range raises ConversionError, whose message
// quotes the text exactly.
TEST(RangeLimits, TextThatIsNoWholeNumberRaisesTheConversionErrorNamingIt)
{
    // Empty text, a lone sign, surrounding spaces and a decimal all fail. So do "2147483648" and
    // "-2147483649", one past each end of a 32-bit int, though the two ends themselves are
    // accepted above.
    for (const char* text : {"", "-", "+", "abc", "1a", " 5", "5 ", "1.5", "2147483648", "-2147483649"}) {
        try {
            text_within_limits(text, 0, 254);
            // Reached only when the call returned instead of throwing.
            ADD_FAILURE() << "no error for '" << text << "'";
        } catch (const ConversionError& error) {
            // The message format is exact: the text in single quotes, then "is not a valid integer
            // value". The empty text gives "'' is not a valid integer value".
            EXPECT_EQ(std::string(error.what()), "'" + std::string(text) + "' is not a valid integer value");
        }
    }
}

// Field names and spin names share one namespace, and each may appear once. A field is of the
// Number kind exactly when it has a spin, and it has an argument place exactly when its use is not
// None.
TEST(FieldTable, EveryFieldHasOneNameAndEveryArgumentFieldItsPlace)
{
    std::set<std::string_view> names;
    for (const FieldDefinition& definition : fields()) {
        EXPECT_TRUE(names.insert(definition.name).second) << "twice: " << definition.name;
        if (!definition.spin.name.empty()) {
            EXPECT_TRUE(names.insert(definition.spin.name).second) << "twice: " << definition.spin.name;
        }
        EXPECT_EQ(definition.kind == FieldKind::Number, !definition.spin.name.empty()) << definition.name;
        EXPECT_EQ(definition.argument > 0, definition.use != ArgumentUse::None) << definition.name;
    }
    for (const OperationDefinition& operation : operations()) {
        SCOPED_TRACE(std::string(operation.caption));
        // The argument string: fields 3 .. count-1, each set by exactly one control.
        const auto rows = argument_fields(operation.operation);
        // argument_fields must give one row per argument place, 3 through field_count-1. That
        // makes field_count - 3 rows, each in order and carrying its own place, so the i-th row
        // has argument i + 3.
        ASSERT_EQ(static_cast<int>(rows.size()), operation.field_count - 3);
        for (std::size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i]->argument, static_cast<int>(i) + 3);
        // Looking up an operation by its letter must return the very row in the table, so the
        // addresses are compared, not the contents.
        EXPECT_EQ(operation_of_letter(operation.letter), &operation);
    }
    // A letter with no operation gives nullptr rather than throwing.
    EXPECT_EQ(operation_of_letter('D'), nullptr);
    // An unknown field name, in contrast, throws logic_error.
    EXPECT_THROW(field("no_such_field"), std::logic_error);
}

TEST(OperationTable, EachRowHoldsItsUsageStartAndPolicyWholeAndItsPageIsItsPlace)
{
    // The set starts with every field name. The page name, Go button and timer of each operation
    // must therefore differ from all fields and from those of every other operation.
    std::set<std::string_view> names;
    for (const FieldDefinition& definition : fields())
        names.insert(definition.name);
    const std::vector<OperationDefinition>& table = operations();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const OperationDefinition& operation = table[i];
        SCOPED_TRACE(std::string(operation.caption));
        // The page of an operation is its place in the table.
        EXPECT_EQ(page_index(operation.operation), static_cast<int>(i));
        // operation_definition returns a reference into the table itself, not a copy.
        EXPECT_EQ(&operation_definition(operation.operation), &operation);
        for (std::string_view own : {operation.page_name, operation.go_button, operation.timer})
            EXPECT_TRUE(names.insert(own).second) << own;
        // The usage line names as many fields as the argument string has.
        const std::string usage = usage_line(operation);
        // rfind at position 0 checks that the line starts with the program name, the letter and a
        // comma.
        EXPECT_EQ(usage.rfind(std::string("nimbrel ") + operation.letter + ",", 0), 0u) << usage;
        // Fields are separated by commas, so a line with 4 commas names 5 fields, and that count
        // must equal field_count.
        EXPECT_EQ(std::count(usage.begin(), usage.end(), ',') + 1, operation.field_count) << usage;
        // A required field is a text field of the page; every policy has its words.
        for (const RequiredField& required : operation.required) {
            EXPECT_EQ(field(required.field).page, operation.operation);
            EXPECT_EQ(field(required.field).kind, FieldKind::Text);
            EXPECT_NE(std::string(required.box), "");
        }
        // It makes its names one way: a per-name rule or a planner of the whole process,
        // and a planner that may refuse says with which box.
        EXPECT_NE(operation.make_rule == nullptr, operation.make_planner == nullptr);
        // Only an operation that plans the whole process must name a box for a refusal; a per-name
        // rule has none.
        if (operation.make_planner) {
            EXPECT_NE(operation.refused_box, nullptr);
        }
        // Each failure policy is for a real failure. Looking it up returns that same policy, and
        // its box text for a sample name and its note are never empty.
        for (const RuleFailurePolicy& policy : operation.failures) {
            EXPECT_NE(policy.failure, RuleFailure::None);
            EXPECT_EQ(&rule_failure_policy(operation, policy.failure), &policy);
            EXPECT_FALSE(policy.box("a.txt").empty());
            EXPECT_FALSE(policy.note.empty());
        }
        // RuleFailure::None has no policy, so asking for it throws.
        EXPECT_THROW(rule_failure_policy(operation, RuleFailure::None), std::logic_error);
    }
}

TEST(FieldValues, StartAtTheTablesValuesAndKeepTheNumbersWithinTheirBounds)
{
    // A default-built FieldValues must hold every field's start value from the table.
    FieldValues values;
    for (const FieldDefinition& definition : fields()) {
        SCOPED_TRACE(std::string(definition.name));
        switch (definition.kind) {
        case FieldKind::Text:
        case FieldKind::Number:
            EXPECT_EQ(values.text(definition.name), definition.start_text);
            break;
        case FieldKind::Radio:
        case FieldKind::Choice:
            EXPECT_EQ(values.item_index(definition.name), definition.start_item);
            break;
        case FieldKind::Check:
            EXPECT_EQ(values.is_checked(definition.name), definition.start_checked);
            break;
        }
    }
    // set_text clamps a number field to its bounds, so "255" in the delete position is kept as
    // "254". The number of digits "05" is in range and stays as typed.
    values.set_text(control::delete_position, "255");
    EXPECT_EQ(values.text(control::delete_position), "254");
    values.set_text(control::number_digits, "05");
    EXPECT_EQ(values.text(control::number_digits), "05");
    // A text field has no length limit here: all 300 characters are kept.
    values.set_text(control::add_text, std::string(300, 'x'));  // the program's text is kept whole
    EXPECT_EQ(values.text(control::add_text).size(), 300u);
    // A number field given text that is no whole number throws ConversionError, but the text is
    // still stored, as the next line checks.
    EXPECT_THROW(values.set_text(control::number_start, "abc"), ConversionError);
    EXPECT_EQ(values.text(control::number_start), "abc");  // kept, as the window keeps it
    // A spin position is clamped too, to 255 for this spin, which is one above the 254 kept for
    // the text of the same field.
    values.set_spin_position(control::delete_position_spin, 999);
    EXPECT_EQ(values.spins[std::string(control::delete_position_spin)], 255);
    // Unknown names throw logic_error, for texts and spins alike.
    EXPECT_THROW(values.text("no_such_field"), std::logic_error);
    EXPECT_THROW(values.set_spin_position("no_such_regler", 1), std::logic_error);
}

TEST(FieldValues, CopyHoldsEveryFieldAsTheControlsHoldThemAndStaysApart)
{
    FieldValues source;
    // Counts up so that each text and number field gets its own distinct text, and a copy that
    // mixed two fields would show.
    int changed = 0;
    for (const FieldDefinition& definition : fields()) {
        const std::string name(definition.name);
        switch (definition.kind) {
        case FieldKind::Text:
        case FieldKind::Number:
            // Writing the map directly bypasses set_text, so number fields hold non-numeric text
            // without throwing.
            source.texts[name] = "text " + std::to_string(++changed);  // numbers too: the copy keeps what it reads
            break;
        case FieldKind::Radio:
        case FieldKind::Choice:
            // 1 - start_item differs from start_item for every integer, so each radio and choice
            // field is moved off its start value.
            source.items[name] = 1 - definition.start_item;
            break;
        case FieldKind::Check:
            source.checks[name] = !definition.start_checked;
            break;
        }
    }
    // copy_of must reproduce all three maps exactly.
    const FieldValues copy = FieldValues::copy_of(source);
    EXPECT_EQ(copy.texts, source.texts);
    EXPECT_EQ(copy.items, source.items);
    EXPECT_EQ(copy.checks, source.checks);

    // After the copy, the source is changed. The copy must still hold the earlier text and the
    // item 1 it had when copied, so the two share no state.
    const std::string copied_text = source.text(control::add_text);
    source.texts[std::string(control::add_text)] = "later";
    source.items[std::string(control::add_counting)] = 0;
    EXPECT_EQ(copy.text(control::add_text), copied_text);
    EXPECT_EQ(copy.item_index(control::add_counting), 1);
}

} // namespace
} // namespace nimbrel
