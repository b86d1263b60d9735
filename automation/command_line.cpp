/*
 * Reads the argument string into one operation and its fields, then fills the window's page from
 * them. split_arguments cuts the string at commas. read_argument_string checks the letter, the
 * field count, a rest field's commas and every text length before anything is set. fill_page
 * writes the pattern and each of the page's fields through Controls.
 * CommandLineAutomation::examine runs them in order: the usage box when the string does not fit,
 * otherwise the session's automation letter, the directory, the page and the operation's timer.
 */
#include "command_line.h"

#include "engine/operations.h"
#include "platform/ascii.h"
#include "platform/convert.h"
#include "platform/utf8.h"

#include <cstdio>
#include <ctime>
#include <utility>

namespace nimbrel {

namespace {

// What the program's buffers held; longer input gets the usage box, never a cut.
constexpr std::size_t kMaxArgumentChars = 2047;
// A string with more fields than this is refused, whatever its operation's count.
constexpr int kMaxFields = 8;

std::string format_date(const CalendarDate& date)
{
    char text[32];
    // Year, month and day zero-padded to four, two and two digits and joined by hyphens.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

// Every "\date", in any letter case, becomes `date`; inserted text is never looked at again.
std::string substitute_date(const std::string& text, const std::string& date)
{
    static constexpr std::string_view token = "\\date";
    std::string result;
    result.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        // substr clips at the end of the text, so a tail shorter than the token never matches. Any
        // other backslash is copied one character at a time: "a\DATEb" gives "a", the date, then
        // "b".
        if (ascii_equal_folded(std::string_view(text).substr(i, token.size()), token)) {
            result += date;
            i += token.size();
        } else {
            result += text[i++];
        }
    }
    return result;
}

// The name the usage text gives field `argument` of the operation with `letter`
// ("NUMBER TO START WITH").
std::string usage_field_name(char letter, int argument)
{
    const std::string usage = kUsageText;
    const std::string start = std::string("nimbrel ") + letter + ",";
    // The leading newline makes only a line that begins with "nimbrel", the letter and a comma
    // match, not a line that mentions them further in.
    std::size_t line = usage.find("\n" + start);
    if (line == std::string::npos)
        return "field " + std::to_string(argument + 1);
    // Steps past the newline and "nimbrel ", so the line starts at the letter; split_arguments
    // then puts the letter in names[0], and argument numbers index names directly.
    line += 1 + std::string("nimbrel ").size();
    // On the usage text's last line, find gives npos and substr takes the rest of the text.
    const std::string text = usage.substr(line, usage.find('\n', line) - line);
    std::vector<std::string> names;
    split_arguments(text, names);
    return argument < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(argument)]
                                                     : "field " + std::to_string(argument + 1);
}

} // namespace

CalendarDate local_today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // tm_year counts from 1900 and tm_mon from 0, hence the +1900 and +1.
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

int split_arguments(const std::string& command_line, std::vector<std::string>& fields)
{
    fields.clear();
    if (command_line.empty())
        return 0;
    // Every comma opens a new field, so "d,x," gives three fields, the last one empty.
    fields.emplace_back();
    for (char c : command_line) {
        if (c == ',')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return static_cast<int>(fields.size());
}

std::string usage_text()
{
    std::string text = "Usage:";
    for (const OperationDefinition& operation : operations())
        text += "\n" + usage_line(operation);
    return text;
}

void show_usage(MessageBoxes& boxes, Session& session)
{
    boxes.ask(kUsageTitle, kUsageText, Buttons::Ok);
    session.set_automation_letter(0);
}

CommandLineAutomation::CommandLineAutomation(Controls& controls, MessageBoxes& boxes, Session& session,
                                             std::function<CalendarDate()> today)
    : controls_(controls), boxes_(boxes), session_(session), today_(std::move(today))
{
}

ArgumentString read_argument_string(const std::string& command_line, const CalendarDate& today)
{
    ArgumentString read;
    // No operation is set, which examine turns into the usage box.
    if (command_line.empty() || utf8_length(command_line) > kMaxArgumentChars)
        return read;

    std::vector<std::string>& fields = read.fields;
    int count = split_arguments(command_line, fields);

    // Only the first character of the first field is looked up, so "dx" reads as d.
    const OperationDefinition* operation = operation_of_letter(fields[0].empty() ? '\0' : fields[0][0]);
    // A last field that takes the rest of the string takes its commas too.
    if (operation && count > operation->field_count) {
        const std::vector<const FieldDefinition*> rows = argument_fields(operation->operation);
        // Example: the operation has field_count 4 and its last row is a Rest field at argument 3.
        // Then "x,dir,pat,a,b" splits into 5 fields, field 3 becomes "a,b", and the count drops to
        // 4.
        if (!rows.empty() && rows.back()->use == ArgumentUse::Rest && rows.back()->argument == operation->field_count - 1) {
            for (int i = operation->field_count; i < count; ++i)
                fields[static_cast<std::size_t>(operation->field_count - 1)] += "," + fields[static_cast<std::size_t>(i)];
            fields.resize(static_cast<std::size_t>(operation->field_count));
            count = operation->field_count;
        }
    }
    // Any count other than the operation's own refuses the string, so does a missing operation.
    if (count > kMaxFields || !operation || count != operation->field_count)
        return read;

    // Everything is checked before the first field is set, so an unfitting string
    // never leaves a half-filled page behind.
    const auto fits_name = [](const std::string& text) { return utf8_length(text) <= std::size_t{kNameChars}; };
    // The directory and the pattern are held to kNameChars. The page's text fields are held to
    // their row's upper bound.
    bool fits = fits_name(fields[1]) && fits_name(fields[2]);
    for (const FieldDefinition* row : argument_fields(operation->operation)) {
        std::string& value = fields[static_cast<std::size_t>(row->argument)];
        if (row->use == ArgumentUse::DatedText)
            value = substitute_date(value, format_date(today));
        if (row->kind == FieldKind::Text && utf8_length(value) > static_cast<std::size_t>(row->upper))
            fits = false;
    }
    if (fits)
        read.operation = operation;
    return read;
}

void fill_page(Controls& controls, const ArgumentString& read, bool whole,
               const std::function<void(const std::string&)>& tell_clamped)
{
    const OperationDefinition* operation = read.operation;
    const std::vector<std::string>& fields = read.fields;
    // The directory (fields[1]) is left to the caller; examine sets it before this.
    controls.set_text(control::search_pattern, fields[2]);
    for (const FieldDefinition* row : argument_fields(operation->operation)) {
        const std::string& value = fields[static_cast<std::size_t>(row->argument)];
        const bool lettered = !value.empty() && value[0] == row->letter;
        switch (row->use) {
        case ArgumentUse::Numeric:
            // The change handler may have brought the value within its bounds; the
            // spin button steps on from what the field shows.
            controls.set_text(row->name, value);
            // The message says "above" only when the shown value equals a distinct upper bound, as
            // in 40000 becoming 32767. Every other change is reported as "below".
            if (const std::string used = controls.text(row->name); used != value && tell_clamped) {
                const bool above = to_int(used) == row->upper && row->upper != row->lower;
                tell_clamped(usage_field_name(operation->letter, row->argument) + " " + value + " is " +
                             (above ? "above " : "below ") + used + ": " + used + " used");
            }
            // The spin position follows the field's shown, possibly clamped text, not the
            // argument.
            controls.set_spin_position(row->spin.name, to_int(controls.text(row->name)));
            break;
        case ArgumentUse::Choice:
            if (lettered || whole)
                controls.set_item_index(row->name, lettered ? row->letter_item : 1 - row->letter_item);
            break;
        case ArgumentUse::Check:
            // Without `whole`, an unlettered check box keeps its state.
            if (lettered || whole)
                controls.set_checked(row->name, lettered);
            break;
        case ArgumentUse::Text:
        case ArgumentUse::Rest:
        case ArgumentUse::DatedText:
            controls.set_text(row->name, value);
            break;
        case ArgumentUse::None:
            break;
        }
    }
}

void CommandLineAutomation::examine(const std::string& command_line)
{
    if (command_line.empty())
        return;
    const ArgumentString read = read_argument_string(command_line, today_());
    if (!read.operation) {
        show_usage(boxes_, session_);
        return;
    }
    const OperationDefinition* operation = read.operation;
    // The fill. A PlatformError leaves here at the step that raised it; the automation
    // letter stays set, so the window keeps running in the failed-fill state.
    session_.set_automation_letter(operation->letter);
    controls_.set_directory(read.fields[1]);
    fill_page(controls_, read, false, tell_clamped);
    // The timer starts last, only after every earlier step has returned.
    controls_.start_timer(operation->timer);
}

std::string joined_arguments(int argc, char** argv, int first)
{
    std::string line;
    for (int i = first; i < argc; ++i) {
        // One blank goes between arguments and none at the ends; blanks inside an argument stay.
        // When first is not below argc, the result is empty.
        if (i > first)
            line += ' ';
        line += argv[i];
    }
    return line;
}

} // namespace nimbrel
