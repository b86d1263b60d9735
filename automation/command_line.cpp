#include "command_line.h"

#include "platform/ascii.h"
#include "platform/convert.h"
#include "platform/utf8.h"

#include <cstdio>
#include <ctime>
#include <utility>

namespace nimbrel {

namespace {

constexpr const char* kUsageTitle = "Usage";
constexpr const char* kUsageText =
    "Usage:\n"
    "nimbrel d,DIRECTORY,SEARCHPATTERN,START WITH CHARACTER,COUNT l|r,HOW MUCH TO REMOVE,TO l|r\n"
    "nimbrel a,DIRECTORY,SEARCHPATTERN,CHARACTERS TO ADD,POSTION,l|r\n"
    "nimbrel n,DIRECTORY,SEARCHPATTERN,DIGITS,ADD AFTER CHAR,COUNT l|r,REMOVE OLD y|n,NUMBER TO START WITH\n"
    "nimbrel e,DIRECTORY,SEARCHPATTERN,EXCHANGE,WITH";

// What the program's buffers held; longer input gets the usage box, never a cut.
constexpr std::size_t kMaxArgumentChars = 2047;
constexpr int kMaxFields = 8;
constexpr std::size_t kMaxPathChars = 259;      // fields 1 and 2
constexpr std::size_t kMaxTextChars = 254;      // the page's text fields

enum class Kind { Numeric, Choice, Check, Text, DatedText };

// One field from 3 on. Choice: `letter` as first character selects item `index`;
// Check: `letter` checks the box.
struct FieldRule {
    Kind kind;
    const char* control;
    const char* spin = nullptr;
    char letter = 0;
    int index = 0;
};

struct OperationRule {
    char letter;
    int field_count;
    const char* timer;
    std::vector<FieldRule> fields;
};

const std::vector<OperationRule>& operations()
{
    static const std::vector<OperationRule> table = {
        {'d', 7, "delete_timer",
         {{Kind::Numeric, "position_delete", "position_delete_regler"},
          {Kind::Choice, "radio_delete_count", nullptr, 'r', 1},
          {Kind::Numeric, "anzahl_delete", "anzahl_delete_regler"},
          {Kind::Choice, "radio_delete_direction", nullptr, 'l', 0}}},
        {'a', 6, "add_timer",
         {{Kind::DatedText, "text_add"},
          {Kind::Numeric, "position_add", "position_add_regler"},
          {Kind::Choice, "radio_add", nullptr, 'r', 1}}},
        {'n', 8, "number_timer",
         {{Kind::Numeric, "digits_number", "digits_number_regler"},
          {Kind::Numeric, "position_number", "position_number_regler"},
          {Kind::Choice, "radio_number", nullptr, 'r', 1},
          {Kind::Check, "replace_number", nullptr, 'y'},
          {Kind::Numeric, "start_number", "start_regler"}}},
        {'e', 5, "exchange_timer",
         {{Kind::Text, "text_exchange"}, {Kind::Text, "with_exchange"}}},
    };
    return table;
}

std::string format_date(const CalendarDate& date)
{
    char text[32];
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
        if (ascii_equal_folded(std::string_view(text).substr(i, token.size()), token)) {
            result += date;
            i += token.size();
        } else {
            result += text[i++];
        }
    }
    return result;
}

bool starts_with(const std::string& field, char letter) { return !field.empty() && field[0] == letter; }

} // namespace

CalendarDate local_today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

int split_arguments(const std::string& command_line, std::vector<std::string>& fields)
{
    fields.clear();
    if (command_line.empty())
        return 0;
    fields.emplace_back();
    for (char c : command_line) {
        if (c == ',')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return static_cast<int>(fields.size());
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

void CommandLineAutomation::examine(const std::string& command_line)
{
    if (command_line.empty())
        return;
    if (utf8_length(command_line) > kMaxArgumentChars) {
        show_usage(boxes_, session_);
        return;
    }

    std::vector<std::string> fields;
    const int count = split_arguments(command_line, fields);

    const OperationRule* operation = nullptr;
    for (const OperationRule& candidate : operations())
        if (starts_with(fields[0], candidate.letter))
            operation = &candidate;
    if (count > kMaxFields || !operation || count != operation->field_count) {
        show_usage(boxes_, session_);
        return;
    }

    // Everything is checked before the first field is set, so an unfitting string
    // never leaves a half-filled page behind.
    bool fits = utf8_length(fields[1]) <= kMaxPathChars && utf8_length(fields[2]) <= kMaxPathChars;
    for (std::size_t i = 0; i < operation->fields.size(); ++i) {
        std::string& value = fields[i + 3];
        const Kind kind = operation->fields[i].kind;
        if (kind == Kind::DatedText)
            value = substitute_date(value, format_date(today_()));
        if ((kind == Kind::Text || kind == Kind::DatedText) && utf8_length(value) > kMaxTextChars)
            fits = false;
    }
    if (!fits) {
        show_usage(boxes_, session_);
        return;
    }

    // The fill. A PlatformError leaves here at the step that raised it; the automation
    // letter stays set, so the window keeps running in the failed-fill state.
    session_.set_automation_letter(operation->letter);
    controls_.set_directory(fields[1]);
    controls_.set_text("suchmuster", fields[2]);
    for (std::size_t i = 0; i < operation->fields.size(); ++i) {
        const FieldRule& rule = operation->fields[i];
        const std::string& value = fields[i + 3];
        switch (rule.kind) {
        case Kind::Numeric:
            // The change handler may have brought the value within its bounds; the
            // spin button steps on from what the field shows.
            controls_.set_text(rule.control, value);
            controls_.set_spin_position(rule.spin, to_int(controls_.text(rule.control)));
            break;
        case Kind::Choice:
            if (starts_with(value, rule.letter))
                controls_.set_item_index(rule.control, rule.index);
            break;
        case Kind::Check:
            if (starts_with(value, rule.letter))
                controls_.set_checked(rule.control, true);
            break;
        case Kind::Text:
        case Kind::DatedText:
            controls_.set_text(rule.control, value);
            break;
        }
    }
    controls_.start_timer(operation->timer);
}

} // namespace nimbrel
