/*
 * Builds the two tables the rest of the program reads. The first holds the fields: the search
 * pattern, then each page's fields in page-control order. The second holds one operation row per
 * page, with its layout, command-line letter and usage, its rule factory and its failure policies.
 * Each rule reads its page's fields from a Controls at every make call, so the window or a
 * FieldValues copy serves alike; the Number rule reads its start number once, when it is made.
 * Both tables are function-local statics built on first use, so the references and pointers the
 * lookups hand out stay valid. The lookups scan linearly and throw logic_error for an unknown
 * name, operation or failure; operation_of_letter returns nullptr instead.
 */
#include "fields.h"

#include "controls.h"
#include "messages.h"
#include "rename_loop.h"
#include "engine/template/name_template.h"
#include "engine/template/template_rule.h"

#include "platform/convert.h"

#include <algorithm>
#include <stdexcept>

namespace nimbrel {

namespace {

// Items 0 and 1 of the counting radio groups; the letter 'r' these groups take selects item 1,
// from the right.
constexpr std::array<std::string_view, 2> kCountingSides{"from the left", "from the right"};

// What every field has: its control, kind, page, place, tab stop and argument.
FieldDefinition placed_field(std::string_view name, FieldKind kind, Page page, Place place, int tab, int argument,
                             ArgumentUse use)
{
    // Fills only what every kind shares; the kind-specific builders below set the rest, and
    // anything they leave keeps FieldDefinition's defaults.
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

// For a text field `upper` is the typing limit, kFieldTextChars here. The template text widens it,
// and the pattern sets it to 0 for no limit.
FieldDefinition text_field(std::string_view name, Page page, Place place, int tab, std::string_view start, int argument,
                           ArgumentUse use = ArgumentUse::Text)
{
    FieldDefinition definition = placed_field(name, FieldKind::Text, page, place, tab, argument, use);
    definition.start_text = start;
    definition.upper = kFieldTextChars;
    return definition;
}

// `lower` and `upper` bound the number, and FieldValues::set_text clamps to them through
// text_within_limits. The spin button carries its own bounds, place and tab stop.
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

// `letter` goes with `letter_item`. In each use here the letter names that item's side: 'r' with
// item 1 "from the right", 'l' with item 0 "to the left side".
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

// A check field takes one letter, as 'y' for Remove old numbers, matching the usage's y|n.
FieldDefinition check_field(std::string_view name, Page page, Place place, int tab, std::string_view caption,
                            int argument, char letter)
{
    FieldDefinition definition = placed_field(name, FieldKind::Check, page, place, tab, argument, ArgumentUse::Check);
    definition.caption = caption;
    definition.letter = letter;
    return definition;
}

// Converts the control's current text with to_int at every call, so a rule sees the value as it
// stands when make runs.
int number_field(const Controls& controls, std::string_view name) { return to_int(controls.text(name)); }

// The go button sits in this same place on every page.
constexpr Place kGoPlace{232, 176, 89, 33};
// The red notice of a page that keeps the extension, its second line 16 pixels below the first.
std::array<LabelDefinition, 2> keeps_extension_notice(int x, int y, std::string_view first, std::string_view second)
{
    return {LabelDefinition{first, "This function does't change or count", x, y},
            LabelDefinition{second, "the filename extension (.jpg, .bmp ...) !", x, y + 16}};
}

// Message makers for a rule failure: the Delete one puts kStartOutsideStem before the name, and
// the Number one below ignores the name.
std::string skip_box_naming(const std::string& name) { return kStartOutsideStem + name; }
std::string stop_box_digits(const std::string&) { return kNotEnoughDigits; }

// ---------------------------------------------------------------------------------------
// Delete Characters

class DeleteRule : public NameRule {
public:
    explicit DeleteRule(const Controls& controls) : controls_(controls) {}
    // Reads the fields anew for every name. On StartOutsideStem it returns before new_name is
    // passed anywhere, and the row's failure table then skips that name.
    RuleFailure make(const std::string& name, std::string& new_name) override
    {
        DeleteValues values;
        values.start = number_field(controls_, control::position_delete);
        values.counting = controls_.item_index(control::radio_delete_count);
        // The count and the direction are read only for a name that has a run to delete.
        if (!delete_start_within_stem(name, values.start, values.counting))
            return RuleFailure::StartOutsideStem;
        values.count = number_field(controls_, control::anzahl_delete);
        values.direction = controls_.item_index(control::radio_delete_direction);
        return delete_name(name, values, new_name);
    }

private:
    const Controls& controls_;
};

// Argument numbers follow the usage's order, not the tab order: the Start counting group is
// argument 4, but its tab stop 4 comes after the count field's 2. The start field takes 1 to 254
// while its spin reaches 255.
std::vector<FieldDefinition> delete_fields()
{
    using namespace control;
    return {
        number_field(position_delete, Page::Delete, {8, 32, 25, 21}, 0, "1", 1, 254,
                     {position_delete_regler, 1, 255, {33, 32, 15, 21}, 1}, 3),
        radio_field(radio_delete_count, Page::Delete, {8, 72, 105, 65}, 4, "Start counting", kCountingSides, 0, 4, 'r',
                    1),
        number_field(anzahl_delete, Page::Delete, {184, 32, 25, 21}, 2, "1", 1, 254,
                     {anzahl_delete_regler, 1, 254, {209, 32, 15, 21}, 3}, 5),
        radio_field(radio_delete_direction, Page::Delete, {184, 72, 145, 65}, 5, "Delete from first character",
                    {"to the left side", "to the right side"}, 1, 6, 'l', 0),
    };
}

OperationDefinition delete_operation()
{
    // field_count counts usage_line's letter, DIRECTORY and SEARCHPATTERN plus one per argument
    // field, here 3 + 4 = 7. The Add, Number, Exchange and Template rows follow the same sum (6,
    // 8, 5, 4).
    OperationDefinition row;
    row.operation = Operation::Delete;
    row.letter = 'd';
    row.field_count = 7;
    row.usage = "START WITH CHARACTER,COUNT l|r,HOW MUCH TO REMOVE,TO l|r";
    row.page = Page::Delete;
    row.page_name = "delete_page";
    row.caption = "Delete Characters";
    row.labels = {{control::delete_start_label, "Start with character number:", 8, 12, control::position_delete},
                  {control::delete_count_label, "Number of characters to remove:", 185, 12, control::anzahl_delete}};
    row.notice = keeps_extension_notice(8, 176, control::delete_notice_first, control::delete_notice_second);
    row.go_button = control::ok_delete;
    row.go_place = kGoPlace;
    row.go_tab = 6;
    row.timer = control::delete_timer;
    // The Delete rule needs no file count, so the second argument is ignored.
    row.make_rule = [](const Controls& controls, long long) -> std::unique_ptr<NameRule> {
        return std::make_unique<DeleteRule>(controls);
    };
    row.failures = {{RuleFailure::StartOutsideStem, OnRuleFailure::SkipName, skip_box_naming, kStartOutsideStemNote}};
    return row;
}

// ---------------------------------------------------------------------------------------
// Add Characters

class AddRule : public NameRule {
public:
    explicit AddRule(const Controls& controls) : controls_(controls) {}
    // Never fails, since it always returns None, and the Add row lists no failure policies.
    RuleFailure make(const std::string& name, std::string& new_name) override
    {
        AddValues values;
        values.position = number_field(controls_, control::position_add);
        values.counting = controls_.item_index(control::radio_add);
        const std::string text = controls_.text(control::text_add);
        values.text = text;
        add_name(name, values, new_name);
        return RuleFailure::None;
    }

private:
    const Controls& controls_;
};

// Position 0 is allowed here, unlike Delete's 1, and the text is the one field read as
// ArgumentUse::DatedText.
std::vector<FieldDefinition> add_fields()
{
    using namespace control;
    return {
        text_field(text_add, Page::Add, {8, 44, 121, 21}, 0, "Enter text here", 3, ArgumentUse::DatedText),
        number_field(position_add, Page::Add, {8, 100, 25, 21}, 1, "0", 0, 254,
                     {position_add_regler, 0, 254, {33, 100, 15, 21}, 2}, 4),
        radio_field(radio_add, Page::Add, {8, 144, 113, 65}, 3, "Start counting", kCountingSides, 0, 5, 'r', 1),
    };
}

OperationDefinition add_operation()
{
    OperationDefinition row;
    row.operation = Operation::Add;
    row.letter = 'a';
    row.field_count = 6;
    row.usage = "CHARACTERS TO ADD,POSTION,l|r";
    row.page = Page::Add;
    row.page_name = "add_page";
    row.caption = "Add Characters";
    row.labels = {{control::add_text_label, "Charakters to add:", 8, 24, control::text_add},
                  {control::add_position_label, "Add after character:", 8, 80, control::position_add}};
    row.notice = keeps_extension_notice(160, 104, control::add_notice_first, control::add_notice_second);
    row.go_button = control::ok_add;
    row.go_place = kGoPlace;
    row.go_tab = 4;
    row.timer = control::add_timer;
    row.make_rule = [](const Controls& controls, long long) -> std::unique_ptr<NameRule> {
        return std::make_unique<AddRule>(controls);
    };
    return row;
}

// ---------------------------------------------------------------------------------------
// Number

class NumberRule : public NameRule {
public:
    // The start number is read once here; the other fields are read at every make.
    NumberRule(const Controls& controls, long long file_count)
        : controls_(controls), file_count_(file_count), number_(number_field(controls, control::start_number))
    {
    }
    // number_ rises by one at each renamed() call. From a start of 5, make passes 5, then 6 after
    // one call and 7 after two; file_count_ is the count the factory was given.
    RuleFailure make(const std::string& name, std::string& new_name) override
    {
        NumberValues values;
        values.position = number_field(controls_, control::position_number);
        values.counting = controls_.item_index(control::radio_number);
        values.digits = number_field(controls_, control::digits_number);
        values.remove_old = controls_.is_checked(control::replace_number);
        return number_name(name, values, number_, file_count_, new_name);
    }
    // The number passes on to the next file when this one could not be renamed.
    void renamed() override { ++number_; }

private:
    const Controls& controls_;
    long long file_count_;
    long long number_;
};

// Digits run 1 to 6 and the start number 1 to 32767, each spin with the same bounds as its field.
std::vector<FieldDefinition> number_fields()
{
    using namespace control;
    return {
        number_field(digits_number, Page::Number, {16, 32, 33, 21}, 0, "2", 1, 6,
                     {digits_number_regler, 1, 6, {49, 32, 15, 21}, 1}, 3),
        number_field(position_number, Page::Number, {16, 100, 25, 21}, 2, "0", 0, 254,
                     {position_number_regler, 0, 254, {41, 100, 15, 21}, 3}, 4),
        radio_field(radio_number, Page::Number, {16, 144, 113, 65}, 4, "Start counting", kCountingSides, 0, 5, 'r', 1),
        check_field(replace_number, Page::Number, {192, 32, 121, 17}, 5, "Remove old numbers", 6, 'y'),
        number_field(start_number, Page::Number, {192, 88, 33, 21}, 7, "1", 1, 32767,
                     {start_regler, 1, 32767, {225, 88, 15, 21}, 8}, 7),
    };
}

OperationDefinition number_operation()
{
    OperationDefinition row;
    row.operation = Operation::Number;
    row.letter = 'n';
    row.field_count = 8;
    row.usage = "DIGITS,ADD AFTER CHAR,COUNT l|r,REMOVE OLD y|n,NUMBER TO START WITH";
    row.page = Page::Number;
    row.page_name = "number_page";
    row.caption = "Number";
    row.labels = {{control::number_digits_label, "Digits", 16, 8, control::digits_number},
                  {control::number_digits_example, "1, 01, 001...", 72, 36},
                  {control::number_position_label, "Add after character:", 16, 80, control::position_number},
                  {control::number_start_label, "Number to start with", 192, 68, control::start_number}};
    row.notice = keeps_extension_notice(160, 136, control::number_notice_first, control::number_notice_second);
    row.go_button = control::ok_number;
    row.go_place = kGoPlace;
    row.go_tab = 6;
    row.timer = control::number_timer;
    row.order = NameOrder::Sorted;
    // Reads its start number when it is made, once for the whole process.
    row.make_rule = [](const Controls& controls, long long file_count) -> std::unique_ptr<NameRule> {
        return std::make_unique<NumberRule>(controls, file_count);
    };
    // A NotEnoughDigits failure stops the whole run, its message coming from stop_box_digits.
    row.failures = {{RuleFailure::NotEnoughDigits, OnRuleFailure::StopRun, stop_box_digits, kNotEnoughDigitsNote}};
    return row;
}

// ---------------------------------------------------------------------------------------
// Exchange Characters

class ExchangeRule : public NameRule {
public:
    explicit ExchangeRule(const Controls& controls) : controls_(controls) {}
    // Reads both texts at each call and always returns None. The row's `required` list pairs the
    // search field with kNothingToExchange.
    RuleFailure make(const std::string& name, std::string& new_name) override
    {
        const std::string search = controls_.text(control::text_exchange);
        const std::string with = controls_.text(control::with_exchange);
        exchange_name(name, search, with, new_name);
        return RuleFailure::None;
    }

private:
    const Controls& controls_;
};

std::vector<FieldDefinition> exchange_fields()
{
    using namespace control;
    return {
        text_field(text_exchange, Page::Exchange, {8, 32, 113, 21}, 0, "", 3),
        text_field(with_exchange, Page::Exchange, {8, 96, 113, 21}, 1, "", 4),
    };
}

OperationDefinition exchange_operation()
{
    OperationDefinition row;
    row.operation = Operation::Exchange;
    row.letter = 'e';
    row.field_count = 5;
    row.usage = "EXCHANGE,WITH";
    row.page = Page::Exchange;
    row.page_name = "exchange_page";
    row.caption = "Exchange Characters";
    row.labels = {{control::exchange_text_label, "Exchange:", 8, 8, control::text_exchange},
                  {control::exchange_with_label, "With:", 8, 72, control::with_exchange}};
    row.notice = {LabelDefinition{control::exchange_notice_first, "This function can change the file-", 160, 104},
                  LabelDefinition{control::exchange_notice_second, "name extension (.jpg, .bmp ...) !", 160, 120}};
    // Unlike the three pages before it, this row marks changes_extension, matching its notice.
    row.changes_extension = true;
    row.go_button = control::ok_exchange;
    row.go_place = kGoPlace;
    row.go_tab = 2;
    row.timer = control::exchange_timer;
    row.required = {{control::text_exchange, kNothingToExchange}};
    row.make_rule = [](const Controls& controls, long long) -> std::unique_ptr<NameRule> {
        return std::make_unique<ExchangeRule>(controls);
    };
    return row;
}

// ---------------------------------------------------------------------------------------
// Template: the whole new name from a template (engine/template/name_template.h, doc/template.md)

std::string template_box_naming(const std::string& name) { return cannot_rename(name); }
// A name with no value gets cannot_rename's message; the bad-template stop ignores the name.
std::string template_stop_box(const std::string&) { return kBadTemplate; }

// Only the template text is an argument (3, read as ArgumentUse::Rest). The two others have
// argument 0, so argument_fields leaves them out and field_count is 3 + 1.
std::vector<FieldDefinition> template_fields()
{
    FieldDefinition text = text_field(control::template_text, Page::Template, {8, 32, 313, 21}, 0, "", 3,
                                      ArgumentUse::Rest);
    text.upper = kTemplateChars;
    // Files that share a stem keep sharing one: on unless unchecked (--no-companions).
    FieldDefinition together = check_field(control::template_companions, Page::Template, {8, 188, 216, 17}, 2,
                                           "Keep RAW, JPEG and .xmp together", 0, 0);
    together.use = ArgumentUse::None;
    together.start_checked = true;
    // The camera clocks' corrections, as the dialog and --clock give them; shown, not typed.
    FieldDefinition clocks = text_field(control::template_clocks, Page::Template, {8, 212, 216, 21}, 3, "", 0,
                                        ArgumentUse::None);
    clocks.upper = 0;
    return {text, together, clocks};
}

OperationDefinition template_operation()
{
    OperationDefinition row;
    row.operation = Operation::Template;
    row.letter = 't';
    row.field_count = 4;
    row.usage = "TEMPLATE";
    row.page = Page::Template;
    row.page_name = "template_page";
    row.caption = "Template";
    row.labels = {{"template_label", "New name made by the template:", 8, 8, control::template_text},
                  {"template_tokens_1", "{name}{.ext} {n:3} {c} {taken:%Y%m%d} {modified}", 8, 64},
                  {"template_tokens_2", "{make} {model} {lens} {iso} {focal} {width} {lat}", 8, 80},
                  {"template_tokens_3", "{artist} {album} {title} {track:2} {duration}", 8, 96},
                  {"template_tokens_4", "|upper |lower |title |s/RE/NEW/ {size|mb} {hash:xxh64}", 8, 112}};
    row.notice = {LabelDefinition{"template_notice_1", "This function can change the file-", 8, 144},
                  LabelDefinition{"template_notice_2", "name extension (.jpg, .bmp ...) !", 8, 160}};
    row.changes_extension = true;
    row.go_button = control::ok_template;
    row.go_place = kGoPlace;
    row.go_tab = 1;
    row.timer = control::template_timer;
    // {n} counts in the Number page's order.
    row.order = NameOrder::Sorted;
    row.required = {{control::template_text, kNoTemplate}};
    // make_template_rule comes from template_rule.h, unlike the lambdas of the other rows.
    row.make_rule = make_template_rule;
    // A missing value is told once, with cannot_rename's message, while a bad template stops the
    // run.
    row.failures = {{RuleFailure::NoValue, OnRuleFailure::TellOnce, template_box_naming, kNoValueNote},
                    {RuleFailure::BadTemplate, OnRuleFailure::StopRun, template_stop_box, kBadTemplateNote}};
    return row;
}

// ---------------------------------------------------------------------------------------
// The tables, the pages in the order of the page control

std::vector<FieldDefinition> make_fields()
{
    // The pattern leads, with argument 0 and tab stop 2 on the window itself; the page builders
    // then follow in page-control order.
    FieldDefinition pattern =
        text_field(control::suchmuster, Page::Window, {248, 8, 121, 21}, 2, "*.*", 0, ArgumentUse::None);
    pattern.upper = 0;  // no typing limit; a rename process takes at most kNameChars of it
    std::vector<FieldDefinition> table{pattern};
    // Each builder returns a fresh vector whose entries are copied into the table.
    for (auto page_fields : {delete_fields, add_fields, number_fields, exchange_fields, template_fields})
        for (FieldDefinition& definition : page_fields())
            table.push_back(definition);
    return table;
}

} // namespace

const std::vector<FieldDefinition>& fields()
{
    // Built once on the first call, with C++ static initialisation guarding concurrent first
    // calls. It never changes afterwards, so the pointers argument_fields and operation_of_letter
    // return stay valid.
    static const std::vector<FieldDefinition> table = make_fields();
    return table;
}

const std::vector<OperationDefinition>& operations()
{
    static const std::vector<OperationDefinition> table = {delete_operation(), add_operation(), number_operation(),
                                                           exchange_operation(), template_operation()};
    return table;
}

const FieldDefinition& field(std::string_view name)
{
    // The first match wins, and an unknown name throws logic_error.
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

const RuleFailurePolicy& rule_failure_policy(const OperationDefinition& operation, RuleFailure failure)
{
    // Throws when the row has no entry for the failure, as for any failure asked of the Add row,
    // whose list is empty.
    for (const RuleFailurePolicy& policy : operation.failures)
        if (policy.failure == failure)
            return policy;
    throw std::logic_error("the operation " + std::string(operation.caption) + " has no policy for its rule's failure");
}

std::string usage_line(const OperationDefinition& operation)
{
    // For Delete this gives "nimbrel d,DIRECTORY,SEARCHPATTERN,START WITH CHARACTER,COUNT l|r,HOW
    // MUCH TO REMOVE,TO l|r".
    return "nimbrel " + std::string(1, operation.letter) + ",DIRECTORY,SEARCHPATTERN," + std::string(operation.usage);
}

const OperationDefinition* operation_of_letter(char letter)
{
    // Returns nullptr for a letter that no row has, rather than throwing like the other lookups.
    for (const OperationDefinition& definition : operations())
        if (definition.letter == letter)
            return &definition;
    return nullptr;
}

std::vector<const FieldDefinition*> argument_fields(Operation operation)
{
    const Page page = operation_definition(operation).page;
    std::vector<const FieldDefinition*> result;
    // Keeps the page's fields with a positive argument number and sorts them by it. The numbers
    // are distinct within each page, so the unstable sort still gives one order; for Delete:
    // position_delete, radio_delete_count, anzahl_delete, radio_delete_direction.
    for (const FieldDefinition& definition : fields())
        if (definition.page == page && definition.argument > 0)
            result.push_back(&definition);
    std::sort(result.begin(), result.end(),
              [](const FieldDefinition* a, const FieldDefinition* b) { return a->argument < b->argument; });
    return result;
}

std::string text_within_limits(std::string_view text, int lower, int upper)
{
    // Converts with to_int, which may throw. A value below or above the bounds becomes that bound
    // as text; otherwise the text is returned as given. With bounds 1 and 6, "9" gives "6", "0"
    // gives "1", and "4" stays "4".
    const int value = to_int(text);
    if (value < lower)
        return std::to_string(lower);
    if (value > upper)
        return std::to_string(upper);
    return std::string(text);
}

} // namespace nimbrel
