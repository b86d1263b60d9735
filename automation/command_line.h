#pragma once
// One operation unattended from the argument string.
#include "engine/controls.h"
#include "engine/session.h"
#include "platform/message_box.h"

#include <functional>
#include <string>
#include <vector>

namespace nimbrel {

struct CalendarDate {
    int year;
    int month;
    int day;
};

inline constexpr const char* kUsageTitle = "Usage";
// The usage box's lines: "Usage:", then each operation's line of the table of operations.
std::string usage_text();
inline const std::string kUsageText = usage_text();

// Today's local calendar date.
CalendarDate local_today();

// Cuts the argument string at every comma; returns the field count (0 for an empty string).
int split_arguments(const std::string& command_line, std::vector<std::string>& fields);

// The program's arguments from `first` on, joined with one blank: the argument string.
std::string joined_arguments(int argc, char** argv, int first);

struct OperationDefinition;

// The argument string read: its operation and its fields (the letter, the directory, the
// pattern, then the page's; a last field that takes the rest holds its commas), "\date"
// made today's date. No operation where the string does not fit (the usage box then).
struct ArgumentString {
    const OperationDefinition* operation = nullptr;
    std::vector<std::string> fields;
};
ArgumentString read_argument_string(const std::string& command_line, const CalendarDate& today);

// Sets the pattern and the page's fields as `read` (a string that fits) gives them, not the
// directory. `whole`: a choice or check box whose field is not its letter takes its other
// item (is cleared), so the page shows the string's values whatever it held; otherwise it
// stays as it is, as at the program's start. `tell_clamped` as CommandLineAutomation's.
void fill_page(Controls& controls, const ArgumentString& read, bool whole,
               const std::function<void(const std::string&)>& tell_clamped = {});

// The usage box, then the automation letter back to 0.
void show_usage(MessageBoxes& boxes, Session& session);

class CommandLineAutomation {
public:
    CommandLineAutomation(Controls& controls, MessageBoxes& boxes, Session& session,
                          std::function<CalendarDate()> today = local_today);

    // The examination of the argument string at the end of the show step: usage box, or
    // the fill of one page and its timer switched on. A PlatformError of the fill stops
    // it at that step and leaves to the caller's error display.
    void examine(const std::string& command_line);

    // Told of each number that the fill brought within its field's bounds ("NUMBER TO START
    // WITH 40000 is above 32767: 32767 used"); null: the field shows it.
    std::function<void(const std::string& text)> tell_clamped;

private:
    Controls& controls_;
    MessageBoxes& boxes_;
    Session& session_;
    std::function<CalendarDate()> today_;
};

} // namespace nimbrel
