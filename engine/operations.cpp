/*
 * Describes each page of the window and its command-line form as data: a field definition for
 * every control, and one operation row per page. Each row holds the page's letter, usage, rule or
 * planner, and what to do when its rule makes no name. Both tables are built once on first use and
 * kept for the program's life, so the references and pointers handed out stay valid. Lookups scan
 * the tables in order and throw std::logic_error for a name or operation they lack. make_planner
 * turns a row into the planner for one process.
 */
#include "operations.h"
#include "file_order.h"

#include "controls.h"
#include "messages.h"
#include "per_name_planner.h"
#include "engine/template/template_planner.h"
#include "engine/template/name_template.h"

#include "platform/convert.h"

#include <algorithm>
#include <stdexcept>

namespace nimbrel {

namespace {

// argument numbers the field's value on the command line, with the letter, directory and pattern
// as 0, 1 and 2, which is why each page starts at 3. A field with 0 is left out by
// argument_fields.
FieldDefinition argument_field(std::string_view name, FieldKind kind, Operation page, int argument, ArgumentUse use)
{
    FieldDefinition definition;
    definition.name = name;
    definition.kind = kind;
    definition.page = page;
    definition.argument = argument;
    definition.use = use;
    return definition;
}

FieldDefinition text_field(std::string_view name, Operation page, std::string_view start, int argument,
                           ArgumentUse use = ArgumentUse::Text)
{
    FieldDefinition definition = argument_field(name, FieldKind::Text, page, argument, use);
    definition.start_text = start;
    // For a text field, upper is its length limit rather than a value range.
    definition.upper = kFieldTextChars;
    return definition;
}

FieldDefinition number_field(std::string_view name, Operation page, std::string_view start, int lower, int upper,
                             SpinDefinition spin, int argument)
{
    FieldDefinition definition = argument_field(name, FieldKind::Number, page, argument, ArgumentUse::Numeric);
    definition.start_text = start;
    definition.lower = lower;
    definition.upper = upper;
    definition.spin = spin;
    return definition;
}

// letter is the command-line letter tied to letter_item, the radio item it stands for.
FieldDefinition radio_field(std::string_view name, Operation page, int start_item, int argument, char letter,
                            int letter_item)
{
    FieldDefinition definition = argument_field(name, FieldKind::Radio, page, argument, ArgumentUse::Choice);
    definition.start_item = start_item;
    definition.letter = letter;
    definition.letter_item = letter_item;
    return definition;
}

FieldDefinition check_field(std::string_view name, Operation page, int argument, char letter)
{
    FieldDefinition definition = argument_field(name, FieldKind::Check, page, argument, ArgumentUse::Check);
    definition.letter = letter;
    return definition;
}

// Reads the field's current text as a number at each call, so a rule sees what the field holds
// when it makes each name.
int number_field(const Controls& controls, std::string_view name) { return to_int(controls.text(name)); }

// The message line for one skipped name, with the name after the shared text. The digits message
// takes no name, since that failure stops the run.
std::string skip_box_naming(const std::string& name) { return kStartOutsideStem + name; }
std::string stop_box_digits(const std::string&) { return kNotEnoughDigits; }

// ---------------------------------------------------------------------------------------
// Delete Characters

class DeleteRule : public NameRule {
public:
    explicit DeleteRule(const Controls& controls) : controls_(controls) {}
    // Reads the fields anew for every name. A start outside the stem ends here with
    // StartOutsideStem, which the row's policy turns into skipping this name alone.
    RuleFailure make(const std::string& name, std::string& new_name) override
    {
        DeleteValues values;
        values.start = number_field(controls_, control::delete_position);
        values.counting = controls_.item_index(control::delete_counting);
        // The count and the direction are read only for a name that has a run to delete.
        if (!delete_start_within_stem(name, values.start, values.counting))
            return RuleFailure::StartOutsideStem;
        values.count = number_field(controls_, control::delete_count);
        values.direction = controls_.item_index(control::delete_direction);
        return delete_name(name, values, new_name);
    }

private:
    const Controls& controls_;
};

std::vector<FieldDefinition> delete_fields()
{
    using namespace control;
    // Arguments 3 to 6 are in the usage text's order. 'r' is tied to item 1 (kFromTheRight) and
    // 'l' to item 0 (kToTheLeftSide). The direction starts on item 1, matching DeleteValues'
    // default.
    return {
        number_field(delete_position, Operation::Delete, "1", 1, 254, {delete_position_spin, 1, 255}, 3),
        radio_field(delete_counting, Operation::Delete, 0, 4, 'r', 1),
        number_field(delete_count, Operation::Delete, "1", 1, 254, {delete_count_spin, 1, 254}, 5),
        radio_field(delete_direction, Operation::Delete, 1, 6, 'l', 0),
    };
}

OperationDefinition delete_operation()
{
    OperationDefinition row;
    row.operation = Operation::Delete;
    row.letter = 'd';
    // One more than the last argument number (6). Add, Number, Exchange and Template follow the
    // same count with 6, 8, 5 and 4.
    row.field_count = 7;
    row.usage = "START WITH CHARACTER,COUNT l|r,HOW MUCH TO REMOVE,TO l|r";
    row.page_name = control::delete_page;
    row.caption = "Delete Characters";
    row.go_button = control::go_delete;
    row.timer = control::delete_timer;
    row.make_rule = [](const Controls& controls, long long) -> std::unique_ptr<NameRule> {
        return std::make_unique<DeleteRule>(controls);
    };
    // Only StartOutsideStem has a policy here, so rule_failure_policy throws for any other failure
    // asked of this row.
    row.failures = {{RuleFailure::StartOutsideStem, OnRuleFailure::SkipName, skip_box_naming, kStartOutsideStemNote}};
    return row;
}

// ---------------------------------------------------------------------------------------
// Add Characters

class AddRule : public NameRule {
public:
    explicit AddRule(const Controls& controls) : controls_(controls) {}
    RuleFailure make(const std::string& name, std::string& new_name) override
    {
        AddValues values;
        values.position = number_field(controls_, control::add_position);
        values.counting = controls_.item_index(control::add_counting);
        // values.text is only a view, so the field's text is held in this local until add_name has
        // used it.
        const std::string text = controls_.text(control::add_text);
        values.text = text;
        add_name(name, values, new_name);
        // Add never reports a failure, so its row lists no failure policy.
        return RuleFailure::None;
    }

private:
    const Controls& controls_;
};

std::vector<FieldDefinition> add_fields()
{
    using namespace control;
    return {
        text_field(add_text, Operation::Add, "Enter text here", 3, ArgumentUse::DatedText),
        number_field(add_position, Operation::Add, "0", 0, 254, {add_position_spin, 0, 254}, 4),
        radio_field(add_counting, Operation::Add, 0, 5, 'r', 1),
    };
}

OperationDefinition add_operation()
{
    OperationDefinition row;
    row.operation = Operation::Add;
    row.letter = 'a';
    row.field_count = 6;
    row.usage = "CHARACTERS TO ADD,POSTION,l|r";
    row.page_name = control::add_page;
    row.caption = "Add Characters";
    row.go_button = control::go_add;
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
    NumberRule(const Controls& controls, long long file_count)
        : controls_(controls), file_count_(file_count), number_(number_field(controls, control::number_start))
    {
    }
    RuleFailure make(const std::string& name, std::string& new_name) override
    {
        NumberValues values;
        values.position = number_field(controls_, control::number_position);
        values.counting = controls_.item_index(control::number_counting);
        values.digits = number_field(controls_, control::number_digits);
        values.remove_old = controls_.is_checked(control::number_replace_old);
        // number_ stays the same between calls to make, and only renamed moves it, so a name made
        // twice for one file gets the same number.
        return number_name(name, values, number_, file_count_, new_name);
    }
    // The number passes on to the next file when this one could not be renamed.
    void renamed() override { ++number_; }

private:
    const Controls& controls_;
    long long file_count_;
    long long number_;
};

std::vector<FieldDefinition> number_fields()
{
    using namespace control;
    // The check's letter 'y' answers REMOVE OLD y|n. Digits range from 1 to 6 and the start number
    // from 1 to 32767.
    return {
        number_field(number_digits, Operation::Number, "2", 1, 6, {number_digits_spin, 1, 6}, 3),
        number_field(number_position, Operation::Number, "0", 0, 254, {number_position_spin, 0, 254}, 4),
        radio_field(number_counting, Operation::Number, 0, 5, 'r', 1),
        check_field(number_replace_old, Operation::Number, 6, 'y'),
        number_field(number_start, Operation::Number, "1", 1, 32767, {number_start_spin, 1, 32767}, 7),
    };
}

OperationDefinition number_operation()
{
    OperationDefinition row;
    row.operation = Operation::Number;
    row.letter = 'n';
    row.field_count = 8;
    row.usage = "DIGITS,ADD AFTER CHAR,COUNT l|r,REMOVE OLD y|n,NUMBER TO START WITH";
    row.page_name = control::number_page;
    row.caption = "Number";
    row.go_button = control::go_number;
    row.timer = control::number_timer;
    // Names reach the rule in the order NameOrder::Sorted chooses, so each file's number depends
    // on that order as well as on the start.
    row.order = NameOrder::Sorted;
    // Reads its start number when it is made, once for the whole process.
    row.make_rule = [](const Controls& controls, long long file_count) -> std::unique_ptr<NameRule> {
        return std::make_unique<NumberRule>(controls, file_count);
    };
    // StopRun rather than SkipName: the digit count and the file count are the same for every file
    // of the process.
    row.failures = {{RuleFailure::NotEnoughDigits, OnRuleFailure::StopRun, stop_box_digits, kNotEnoughDigitsNote}};
    return row;
}

// ---------------------------------------------------------------------------------------
// Exchange Characters

class ExchangeRule : public NameRule {
public:
    explicit ExchangeRule(const Controls& controls) : controls_(controls) {}
    RuleFailure make(const std::string& name, std::string& new_name) override
    {
        // Both texts are read for every name. An empty search changes nothing, which the row's
        // required entry answers with kNothingToExchange.
        const std::string search = controls_.text(control::exchange_text);
        const std::string with = controls_.text(control::exchange_with);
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
        text_field(exchange_text, Operation::Exchange, "", 3),
        text_field(exchange_with, Operation::Exchange, "", 4),
    };
}

OperationDefinition exchange_operation()
{
    OperationDefinition row;
    row.operation = Operation::Exchange;
    row.letter = 'e';
    row.field_count = 5;
    row.usage = "EXCHANGE,WITH";
    row.page_name = control::exchange_page;
    row.caption = "Exchange Characters";
    // Exchange may change the extension because its search runs over the whole name; Delete, Add
    // and Number leave this false.
    row.changes_extension = true;
    row.go_button = control::go_exchange;
    row.timer = control::exchange_timer;
    row.required = {{control::exchange_text, kNothingToExchange}};
    row.make_rule = [](const Controls& controls, long long) -> std::unique_ptr<NameRule> {
        return std::make_unique<ExchangeRule>(controls);
    };
    return row;
}

// ---------------------------------------------------------------------------------------
// Template: the whole new name from a template (engine/template/name_template.h, doc/template.md)

std::string template_box_naming(const std::string& name) { return cannot_rename(name); }

std::vector<FieldDefinition> template_fields()
{
    // The template is the page's only argument (3), so field_count is 4. It is also the only field
    // here with ArgumentUse::Rest and the kTemplateChars limit.
    FieldDefinition text = text_field(control::template_text, Operation::Template, "", 3, ArgumentUse::Rest);
    text.upper = kTemplateChars;
    // Files that share a stem keep sharing one: on unless unchecked (--no-companions).
    FieldDefinition together = check_field(control::template_companions, Operation::Template, 0, 0);
    together.use = ArgumentUse::None;
    together.start_checked = true;
    // The camera clocks' corrections, as the dialog and --clock give them; shown, not typed.
    FieldDefinition clocks = text_field(control::template_clocks, Operation::Template, "", 0, ArgumentUse::None);
    clocks.upper = 0;
    // The order {n} and {c} follow (engine/file_order.h): a choice box, --order=WORD.
    FieldDefinition order = argument_field(control::template_order, FieldKind::Choice, Operation::Template, 0,
                                           ArgumentUse::None);
    // A choice field's upper is its last item index, so the items run from 0 to kFileOrderItems -
    // 1.
    order.upper = kFileOrderItems - 1;
    // The pattern typed reaches every folder below (--subfolders).
    FieldDefinition subfolders = check_field(control::template_subfolders, Operation::Template, 0, 0);
    subfolders.use = ArgumentUse::None;
    return {text, together, clocks, order, subfolders};
}

OperationDefinition template_operation()
{
    OperationDefinition row;
    row.operation = Operation::Template;
    row.letter = 't';
    row.field_count = 4;
    row.usage = "TEMPLATE";
    row.page_name = control::template_page;
    row.caption = "Template";
    row.changes_extension = true;
    row.go_button = control::go_template;
    row.timer = control::template_timer;
    // {n} counts in the Number page's order.
    row.order = NameOrder::Sorted;
    row.required = {{control::template_text, kNoTemplate}};
    // With no make_rule set, make_planner uses this planner in place of a per-name rule.
    row.make_planner = make_template_planner;
    // NoValue gets TellOnce, with cannot_rename's text for the file's name.
    row.failures = {{RuleFailure::NoValue, OnRuleFailure::TellOnce, template_box_naming, kNoValueNote}};
    row.refused_box = kBadTemplate;
    row.across_folders = true;
    row.subfolders = control::template_subfolders;
    return row;
}

// ---------------------------------------------------------------------------------------
// The tables, in the order of the window's pages

std::vector<FieldDefinition> make_fields()
{
    // Stays first in the table: it belongs to no page, and the page fields follow it in the order
    // of operations().
    FieldDefinition pattern;  // on the window, on no page
    pattern.name = control::search_pattern;
    pattern.start_text = "*.*";
    pattern.upper = 0;  // no typing limit; a rename process takes at most kNameChars of it
    std::vector<FieldDefinition> table{pattern};
    // Each entry is a function that returns one page's fields, and they are copied in in the
    // window's page order.
    for (auto page_fields : {delete_fields, add_fields, number_fields, exchange_fields, template_fields})
        for (FieldDefinition& definition : page_fields())
            table.push_back(definition);
    return table;
}

} // namespace

const std::vector<FieldDefinition>& fields()
{
    // Built on the first call. Later calls return the same vector, so the pointers argument_fields
    // hands out stay valid.
    static const std::vector<FieldDefinition> table = make_fields();
    return table;
}

const std::vector<OperationDefinition>& operations()
{
    // The order here is the page order, so page_index gives Delete 0, Add 1, Number 2, Exchange 3
    // and Template 4.
    static const std::vector<OperationDefinition> table = {delete_operation(), add_operation(), number_operation(),
                                                           exchange_operation(), template_operation()};
    return table;
}

const FieldDefinition& field(std::string_view name)
{
    // Returns the first field with that name, and throws rather than returning nothing for an
    // unknown one.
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

int page_index(Operation operation)
{
    const std::vector<OperationDefinition>& table = operations();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].operation == operation)
            return static_cast<int>(i);
    throw std::logic_error("no such operation");
}

std::unique_ptr<Planner> make_planner(const OperationDefinition& operation, const PlannerContext& context)
{
    // Template has its own planner. Every other row's rule is made from the controls and the file
    // count, which only NumberRule uses, and is wrapped to plan each name alone.
    if (operation.make_planner)
        return operation.make_planner(context);
    return plan_each_name(operation.make_rule(context.controls, context.file_count));
}

const RuleFailurePolicy& rule_failure_policy(const OperationDefinition& operation, RuleFailure failure)
{
    // Throws when the row lists no policy for the failure. Add and Exchange list none, and their
    // rules only ever return None.
    for (const RuleFailurePolicy& policy : operation.failures)
        if (policy.failure == failure)
            return policy;
    throw std::logic_error("the operation " + std::string(operation.caption) + " has no policy for its rule's failure");
}

std::string usage_line(const OperationDefinition& operation)
{
    // For Exchange this gives "nimbrel e,DIRECTORY,SEARCHPATTERN,EXCHANGE,WITH".
    return "nimbrel " + std::string(1, operation.letter) + ",DIRECTORY,SEARCHPATTERN," + std::string(operation.usage);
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
    std::vector<const FieldDefinition*> result;
    for (const FieldDefinition& definition : fields())
        if (definition.page == operation && definition.argument > 0)
            result.push_back(&definition);
    // Sorting by argument number makes the result follow the command-line order whatever the table
    // order. For Number that is digits, position, counting, replace-old, then start.
    std::sort(result.begin(), result.end(),
              [](const FieldDefinition* a, const FieldDefinition* b) { return a->argument < b->argument; });
    return result;
}

std::string text_within_limits(std::string_view text, int lower, int upper)
{
    // Clamps by value but returns an in-range text as it was typed. With limits 1 and 254, a text
    // whose value is 300 becomes "254" and one whose value is 0 becomes "1".
    const int value = to_int(text);
    if (value < lower)
        return std::to_string(lower);
    if (value > upper)
        return std::to_string(upper);
    return std::string(text);
}

} // namespace nimbrel
