#pragma once
// The fields of the main window that the rename processes read and the argument string
// sets, and the operations: one table each. An operation's row holds all that is its own:
// its page, argument string and usage line, Go button, order of names, start checks, rule
// and failure policy. The window builds its pages, range handlers and tab order from them,
// the automation its argument rows and usage text, the build the manual page's list of
// operations, a run without a window its values, the rename process and the plan their
// start and rule, and the tests their defaults.
#include "name_rules.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

class Controls;
class NameRule;

// The names of the controls, as the code and the tests find them. A typo is a compile
// error, not a lookup that fails at run time.
namespace control {
inline constexpr std::string_view suchmuster = "suchmuster";
inline constexpr std::string_view position_delete = "position_delete";
inline constexpr std::string_view position_delete_regler = "position_delete_regler";
inline constexpr std::string_view anzahl_delete = "anzahl_delete";
inline constexpr std::string_view anzahl_delete_regler = "anzahl_delete_regler";
inline constexpr std::string_view radio_delete_count = "radio_delete_count";
inline constexpr std::string_view radio_delete_direction = "radio_delete_direction";
inline constexpr std::string_view text_add = "text_add";
inline constexpr std::string_view position_add = "position_add";
inline constexpr std::string_view position_add_regler = "position_add_regler";
inline constexpr std::string_view radio_add = "radio_add";
inline constexpr std::string_view digits_number = "digits_number";
inline constexpr std::string_view digits_number_regler = "digits_number_regler";
inline constexpr std::string_view position_number = "position_number";
inline constexpr std::string_view position_number_regler = "position_number_regler";
inline constexpr std::string_view radio_number = "radio_number";
inline constexpr std::string_view replace_number = "replace_number";
inline constexpr std::string_view start_number = "start_number";
inline constexpr std::string_view start_regler = "start_regler";
inline constexpr std::string_view text_exchange = "text_exchange";
inline constexpr std::string_view with_exchange = "with_exchange";
inline constexpr std::string_view delete_timer = "delete_timer";
inline constexpr std::string_view add_timer = "add_timer";
inline constexpr std::string_view number_timer = "number_timer";
inline constexpr std::string_view exchange_timer = "exchange_timer";
inline constexpr std::string_view template_text = "template_text";
inline constexpr std::string_view template_timer = "template_timer";
inline constexpr std::string_view template_companions = "template_companions";
inline constexpr std::string_view template_clocks = "template_clocks";
inline constexpr std::string_view ok_delete = "ok_delete";
inline constexpr std::string_view ok_add = "ok_add";
inline constexpr std::string_view ok_number = "ok_number";
inline constexpr std::string_view ok_exchange = "ok_exchange";
inline constexpr std::string_view ok_template = "ok_template";
// The pages' labels: the captions that name the fields, and each page's two-line notice.
inline constexpr std::string_view delete_start_label = "Label2";
inline constexpr std::string_view delete_count_label = "Label1";
inline constexpr std::string_view delete_notice_first = "Label12";
inline constexpr std::string_view delete_notice_second = "Label13";
inline constexpr std::string_view add_text_label = "Label3";
inline constexpr std::string_view add_position_label = "Label4";
inline constexpr std::string_view add_notice_first = "Label14";
inline constexpr std::string_view add_notice_second = "Label15";
inline constexpr std::string_view number_digits_label = "Label7";
inline constexpr std::string_view number_digits_example = "Label9";
inline constexpr std::string_view number_position_label = "Label8";
inline constexpr std::string_view number_start_label = "Label10";
inline constexpr std::string_view number_notice_first = "Label16";
inline constexpr std::string_view number_notice_second = "Label17";
inline constexpr std::string_view exchange_text_label = "Label5";
inline constexpr std::string_view exchange_with_label = "Label6";
inline constexpr std::string_view exchange_notice_first = "Label18";
inline constexpr std::string_view exchange_notice_second = "Label19";
// The window's own controls, its menu and the About dialog.
inline constexpr std::string_view main_window = "hauptfenster";
inline constexpr std::string_view drive_box = "laufwerk";
inline constexpr std::string_view pattern_label = "suchmuster_text";
inline constexpr std::string_view directory_list = "verzeichnis";
inline constexpr std::string_view file_list = "dateien";
inline constexpr std::string_view pages = "funktionsseiten";
inline constexpr std::string_view main_menu = "MainMenu1";
inline constexpr std::string_view extra_menu = "Extra1";
inline constexpr std::string_view undo_item = "Undo1";
inline constexpr std::string_view convert_item = "ConvertACDCdescription1";
inline constexpr std::string_view preview_item = "PreviewNewNames1";
inline constexpr std::string_view info_menu = "Info1";
inline constexpr std::string_view about_item = "AboutNimbrel1";
inline constexpr std::string_view about_dialog = "aboutfenster";
inline constexpr std::string_view about_button = "Button1";
} // namespace control

// Characters a pattern or a directory may have at most where the program holds it as one
// name (a file name of 255 bytes and more never reaches it).
inline constexpr int kNameChars = 259;
// Characters the user can type into a text field of a page.
inline constexpr int kFieldTextChars = 254;

enum class Operation { Delete, Add, Number, Exchange, Template };

// Pages in the order of the page control; the pattern field lies outside them.
enum class Page { Window = -1, Delete = 0, Add = 1, Number = 2, Exchange = 3, Template = 4 };

enum class FieldKind { Text, Number, Radio, Check };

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

// Left, top, width, height in pixels within the window's client area or the page.
struct Place {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct SpinDefinition {
    std::string_view name;  // empty: the field has none
    int lower = 0;
    int upper = 0;
    Place place;
    int tab = -1;
};

struct FieldDefinition {
    std::string_view name;
    FieldKind kind = FieldKind::Text;
    Page page = Page::Window;
    Place place;
    int tab = -1;  // place in the tab order of its page (of the window for Page::Window)

    // Edit fields: the text at start. Number: the change handler keeps the value within
    // lower..upper. Text: at most `upper` characters can be typed (0: no limit).
    std::string_view start_text;
    int lower = 0;
    int upper = 0;
    SpinDefinition spin;

    // Radio groups and the check box.
    std::string_view caption;
    std::array<std::string_view, 2> items{};
    int start_item = 0;
    bool start_checked = false;

    // The argument string's field (3 and on) that sets it; 0: none.
    int argument = 0;
    ArgumentUse use = ArgumentUse::None;
    char letter = 0;
    int letter_item = 0;
};

// A caption of a page that is no field. A label beside a field names it for screen readers.
struct LabelDefinition {
    std::string_view name;
    std::string_view caption;
    int x = 0;
    int y = 0;
    std::string_view names = {};  // the field it names; empty: none
};

// The order in which a rename process takes the names the pattern matches.
enum class NameOrder {
    Listed,  // as the directory search returns them
    Sorted,  // byte by byte, each byte unsigned, a name before every longer name it begins
};

// A field that must not be empty for the process to start, and the box that says so.
struct RequiredField {
    std::string_view field;
    const char* box;
};

// What a rename process does with a name for which its rule makes no new name.
enum class OnRuleFailure {
    SkipName,  // this name is not renamed; the process goes on
    StopRun,   // the process ends at this name
    TellOnce,  // this name is not renamed; one box at the end of the process tells each
               // reason once, with the count of the names that failed for it
};

struct RuleFailurePolicy {
    RuleFailure failure;
    OnRuleFailure action;
    std::string (*box)(const std::string& name);  // the box the run shows at the name
    std::string_view note;                        // the plan's note at the name
};

// Makes the rule of an operation, which reads its page's fields at the moments a rename
// process reads them. `file_count` is the number of names the process works on.
using RuleFactory = std::unique_ptr<NameRule> (*)(const Controls& controls, long long file_count);

struct OperationDefinition {
    Operation operation = Operation::Delete;
    // The argument string: its letter, its number of fields, and the usage line's names of
    // its fields from the fourth on.
    char letter = 0;
    int field_count = 0;
    std::string_view usage;
    // The page: its place in the page control, name and caption, its labels, and its
    // two-line notice, green where the operation may change the extension, red otherwise.
    Page page = Page::Window;
    std::string_view page_name;
    std::string_view caption;
    std::vector<LabelDefinition> labels;
    std::array<LabelDefinition, 2> notice;
    bool changes_extension = false;
    // The Go button, its place on the page and in the page's tab order, and the timer that
    // starts an automated run.
    std::string_view go_button;
    std::string_view go_caption = "Go !";
    Place go_place;
    int go_tab = 0;
    std::string_view timer;
    // The rename process.
    NameOrder order = NameOrder::Listed;
    std::vector<RequiredField> required;
    RuleFactory make_rule = nullptr;
    std::vector<RuleFailurePolicy> failures;
};

const std::vector<FieldDefinition>& fields();
const std::vector<OperationDefinition>& operations();

// The field of that name; a name the table lacks is a programming error (std::logic_error).
const FieldDefinition& field(std::string_view name);
const OperationDefinition& operation_definition(Operation operation);
// What the operation does at a failure of its rule; a failure its row lacks is a
// programming error (std::logic_error).
const RuleFailurePolicy& rule_failure_policy(const OperationDefinition& operation, RuleFailure failure);
// "nimbrel e,DIRECTORY,SEARCHPATTERN,EXCHANGE,WITH": the operation's line of the usage.
std::string usage_line(const OperationDefinition& operation);
// The operation whose letter `letter` is; null for any other.
const OperationDefinition* operation_of_letter(char letter);
// The fields that the argument string of `operation` sets, in the order of its fields.
std::vector<const FieldDefinition*> argument_fields(Operation operation);

// The text a number field shows after its text became `text`: the lower bound's digits
// below it, the upper bound's above it, otherwise `text` exactly as typed (05 stays 05).
// Throws ConversionError when `text` is no whole number; the field then keeps it.
std::string text_within_limits(std::string_view text, int lower, int upper);

} // namespace nimbrel
