#include "fields.h"

#include "platform/convert.h"

#include <algorithm>
#include <stdexcept>

namespace nimbrel {

namespace {

constexpr std::array<std::string_view, 2> kCountingSides{"from the left", "from the right"};

FieldSpec text_field(std::string_view name, Page page, Place place, int tab, std::string_view start, int argument,
                     ArgumentUse use = ArgumentUse::Text)
{
    FieldSpec spec;
    spec.name = name;
    spec.kind = FieldKind::Text;
    spec.page = page;
    spec.place = place;
    spec.tab = tab;
    spec.start_text = start;
    spec.upper = kFieldTextChars;
    spec.argument = argument;
    spec.use = use;
    return spec;
}

FieldSpec number_field(std::string_view name, Page page, Place place, int tab, std::string_view start, int lower,
                       int upper, SpinSpec spin, int argument)
{
    FieldSpec spec;
    spec.name = name;
    spec.kind = FieldKind::Number;
    spec.page = page;
    spec.place = place;
    spec.tab = tab;
    spec.start_text = start;
    spec.lower = lower;
    spec.upper = upper;
    spec.spin = spin;
    spec.argument = argument;
    spec.use = ArgumentUse::Numeric;
    return spec;
}

FieldSpec radio_field(std::string_view name, Page page, Place place, int tab, std::string_view caption,
                      std::array<std::string_view, 2> items, int start_item, int argument, char letter,
                      int letter_item)
{
    FieldSpec spec;
    spec.name = name;
    spec.kind = FieldKind::Radio;
    spec.page = page;
    spec.place = place;
    spec.tab = tab;
    spec.caption = caption;
    spec.items = items;
    spec.start_item = start_item;
    spec.argument = argument;
    spec.use = ArgumentUse::Choice;
    spec.letter = letter;
    spec.letter_item = letter_item;
    return spec;
}

FieldSpec check_field(std::string_view name, Page page, Place place, int tab, std::string_view caption, int argument,
                      char letter)
{
    FieldSpec spec;
    spec.name = name;
    spec.kind = FieldKind::Check;
    spec.page = page;
    spec.place = place;
    spec.tab = tab;
    spec.caption = caption;
    spec.argument = argument;
    spec.use = ArgumentUse::Check;
    spec.letter = letter;
    return spec;
}

std::vector<FieldSpec> make_fields()
{
    using namespace control;
    FieldSpec pattern = text_field(suchmuster, Page::Window, {248, 8, 121, 21}, 2, "*.*", 0, ArgumentUse::None);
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

const std::vector<FieldSpec>& fields()
{
    static const std::vector<FieldSpec> table = make_fields();
    return table;
}

const std::vector<OperationSpec>& operations()
{
    static const std::vector<OperationSpec> table = {
        {Operation::Delete, 'd', 7, Page::Delete, "delete_page", "Delete Characters", control::delete_timer,
         "ok_delete", 6},
        {Operation::Add, 'a', 6, Page::Add, "add_page", "Add Characters", control::add_timer, "ok_add", 4},
        {Operation::Number, 'n', 8, Page::Number, "number_page", "Number", control::number_timer, "ok_number", 6},
        {Operation::Exchange, 'e', 5, Page::Exchange, "exchange_page", "Exchange Characters",
         control::exchange_timer, "ok_exchange", 2},
    };
    return table;
}

const FieldSpec& field(std::string_view name)
{
    for (const FieldSpec& spec : fields())
        if (spec.name == name)
            return spec;
    throw std::logic_error("no field named '" + std::string(name) + "'");
}

const OperationSpec& operation_spec(Operation operation)
{
    for (const OperationSpec& spec : operations())
        if (spec.operation == operation)
            return spec;
    throw std::logic_error("no such operation");
}

const OperationSpec* operation_of_letter(char letter)
{
    for (const OperationSpec& spec : operations())
        if (spec.letter == letter)
            return &spec;
    return nullptr;
}

std::vector<const FieldSpec*> argument_fields(Operation operation)
{
    const Page page = operation_spec(operation).page;
    std::vector<const FieldSpec*> result;
    for (const FieldSpec& spec : fields())
        if (spec.page == page && spec.argument > 0)
            result.push_back(&spec);
    std::sort(result.begin(), result.end(),
              [](const FieldSpec* a, const FieldSpec* b) { return a->argument < b->argument; });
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
