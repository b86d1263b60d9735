#include "fields.h"

#include "platform/convert.h"

#include <algorithm>
#include <stdexcept>

namespace nimbrel {

namespace {

constexpr std::array<std::string_view, 2> kCountingSides{"from the left", "from the right"};

// What every field has: its control, kind, page, place, tab stop and argument.
FieldDefinition placed_field(std::string_view name, FieldKind kind, Page page, Place place, int tab, int argument,
                             ArgumentUse use)
{
    FieldDefinition definition;
    definition.name = name;
    definition.kind = kind;
    definition.page = page;
    definition.place = place;
    definition.tab = tab;
    definition.argument = argument;
    definition.use = use;
    return definition;
}

FieldDefinition text_field(std::string_view name, Page page, Place place, int tab, std::string_view start, int argument,
                           ArgumentUse use = ArgumentUse::Text)
{
    FieldDefinition definition = placed_field(name, FieldKind::Text, page, place, tab, argument, use);
    definition.start_text = start;
    definition.upper = kFieldTextChars;
    return definition;
}

FieldDefinition number_field(std::string_view name, Page page, Place place, int tab, std::string_view start, int lower,
                             int upper, SpinDefinition spin, int argument)
{
    FieldDefinition definition =
        placed_field(name, FieldKind::Number, page, place, tab, argument, ArgumentUse::Numeric);
    definition.start_text = start;
    definition.lower = lower;
    definition.upper = upper;
    definition.spin = spin;
    return definition;
}

FieldDefinition radio_field(std::string_view name, Page page, Place place, int tab, std::string_view caption,
                            std::array<std::string_view, 2> items, int start_item, int argument, char letter,
                            int letter_item)
{
    FieldDefinition definition = placed_field(name, FieldKind::Radio, page, place, tab, argument, ArgumentUse::Choice);
    definition.caption = caption;
    definition.items = items;
    definition.start_item = start_item;
    definition.letter = letter;
    definition.letter_item = letter_item;
    return definition;
}

FieldDefinition check_field(std::string_view name, Page page, Place place, int tab, std::string_view caption,
                            int argument, char letter)
{
    FieldDefinition definition = placed_field(name, FieldKind::Check, page, place, tab, argument, ArgumentUse::Check);
    definition.caption = caption;
    definition.letter = letter;
    return definition;
}

std::vector<FieldDefinition> make_fields()
{
    using namespace control;
    FieldDefinition pattern = text_field(suchmuster, Page::Window, {248, 8, 121, 21}, 2, "*.*", 0, ArgumentUse::None);
    pattern.upper = 0;  // no typing limit; a rename process takes at most kNameChars of it
    return {
        pattern,
        // Delete Characters
        number_field(position_delete, Page::Delete, {8, 32, 25, 21}, 0, "1", 1, 254,
                     {position_delete_regler, 1, 255, {33, 32, 15, 21}, 1}, 3),
        radio_field(radio_delete_count, Page::Delete, {8, 72, 105, 65}, 4, "Start counting", kCountingSides, 0, 4, 'r',
                    1),
        number_field(anzahl_delete, Page::Delete, {184, 32, 25, 21}, 2, "1", 1, 254,
                     {anzahl_delete_regler, 1, 254, {209, 32, 15, 21}, 3}, 5),
        radio_field(radio_delete_direction, Page::Delete, {184, 72, 145, 65}, 5, "Delete from first character",
                    {"to the left side", "to the right side"}, 1, 6, 'l', 0),
        // Add Characters
        text_field(text_add, Page::Add, {8, 44, 121, 21}, 0, "Enter text here", 3, ArgumentUse::DatedText),
        number_field(position_add, Page::Add, {8, 100, 25, 21}, 1, "0", 0, 254,
                     {position_add_regler, 0, 254, {33, 100, 15, 21}, 2}, 4),
        radio_field(radio_add, Page::Add, {8, 144, 113, 65}, 3, "Start counting", kCountingSides, 0, 5, 'r', 1),
        // Number
        number_field(digits_number, Page::Number, {16, 32, 33, 21}, 0, "2", 1, 6,
                     {digits_number_regler, 1, 6, {49, 32, 15, 21}, 1}, 3),
        number_field(position_number, Page::Number, {16, 100, 25, 21}, 2, "0", 0, 254,
                     {position_number_regler, 0, 254, {41, 100, 15, 21}, 3}, 4),
        radio_field(radio_number, Page::Number, {16, 144, 113, 65}, 4, "Start counting", kCountingSides, 0, 5, 'r', 1),
        check_field(replace_number, Page::Number, {192, 32, 121, 17}, 5, "Remove old numbers", 6, 'y'),
        number_field(start_number, Page::Number, {192, 88, 33, 21}, 7, "1", 1, 32767,
                     {start_regler, 1, 32767, {225, 88, 15, 21}, 8}, 7),
        // Exchange Characters
        text_field(text_exchange, Page::Exchange, {8, 32, 113, 21}, 0, "", 3),
        text_field(with_exchange, Page::Exchange, {8, 96, 113, 21}, 1, "", 4),
    };
}

} // namespace

const std::vector<FieldDefinition>& fields()
{
    static const std::vector<FieldDefinition> table = make_fields();
    return table;
}

const std::vector<OperationDefinition>& operations()
{
    static const std::vector<OperationDefinition> table = {
        {Operation::Delete, 'd', 7, Page::Delete, "delete_page", "Delete Characters", control::delete_timer,
         control::ok_delete, 6},
        {Operation::Add, 'a', 6, Page::Add, "add_page", "Add Characters", control::add_timer, control::ok_add, 4},
        {Operation::Number, 'n', 8, Page::Number, "number_page", "Number", control::number_timer, control::ok_number, 6},
        {Operation::Exchange, 'e', 5, Page::Exchange, "exchange_page", "Exchange Characters", control::exchange_timer,
         control::ok_exchange, 2},
    };
    return table;
}

const FieldDefinition& field(std::string_view name)
{
    for (const FieldDefinition& definition : fields())
        if (definition.name == name)
            return definition;
    throw std::logic_error("no field named '" + std::string(name) + "'");
}

const OperationDefinition& operation_definition(Operation operation)
{
    for (const OperationDefinition& definition : operations())
        if (definition.operation == operation)
            return definition;
    throw std::logic_error("no such operation");
}

const OperationDefinition* operation_of_letter(char letter)
{
    for (const OperationDefinition& definition : operations())
        if (definition.letter == letter)
            return &definition;
    return nullptr;
}

std::vector<const FieldDefinition*> argument_fields(Operation operation)
{
    const Page page = operation_definition(operation).page;
    std::vector<const FieldDefinition*> result;
    for (const FieldDefinition& definition : fields())
        if (definition.page == page && definition.argument > 0)
            result.push_back(&definition);
    std::sort(result.begin(), result.end(),
              [](const FieldDefinition* a, const FieldDefinition* b) { return a->argument < b->argument; });
    return result;
}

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
