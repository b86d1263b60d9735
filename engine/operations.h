#pragma once
// The operations: one table, in the order of the window's pages. An operation's row holds
// what the operation is: its argument string and usage line, the controls that start it
// (its page, Go button and timer, by name), the order of its names, its start checks, how
// it makes new names (a per-name rule, or a planner of the whole process) and what a run
// does when a file gets no new name. The window builds its pages from it (with their places
// and captions from app/page_layout), the automation its usage text, the build the manual
// page's list of operations, and the rename process and the plan their start and planner.
#include "fields.h"
#include "name_order.h"
#include "name_rules.h"
#include "plan.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

class Controls;
class NameRule;

// A field that must not be empty for the process to start, and the box that says so.
struct RequiredField {
    std::string_view field;
    const char* box;
};

// What a rename process does with a file that gets no new name.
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

// Makes the per-name rule of an operation, which reads its page's fields at the moments a
// rename process reads them. `file_count` is the number of names the process works on.
using RuleFactory = std::unique_ptr<NameRule> (*)(const Controls& controls, long long file_count);

struct OperationDefinition {
    Operation operation = Operation::Delete;
    // The argument string: its letter, its number of fields, and the usage line's names of
    // its fields from the fourth on.
    char letter = 0;
    int field_count = 0;
    std::string_view usage;
    // Its page (the caption is the operation's name), whether it may change the extension,
    // the Go button and the timer that starts an automated run.
    std::string_view page_name;
    std::string_view caption;
    bool changes_extension = false;
    std::string_view go_button;
    std::string_view timer;
    // The rename process: the order of its names, its start checks, and how it makes the
    // new names: a per-name rule (turned into a plan by the one adapter) or a planner of the
    // whole process. Exactly one of the two.
    NameOrder order = NameOrder::Listed;
    std::vector<RequiredField> required;
    RuleFactory make_rule = nullptr;
    PlannerFactory make_planner = nullptr;
    std::vector<RuleFailurePolicy> failures;
    // The first line of the box when its planner refuses the process (the reason follows).
    const char* refused_box = nullptr;
    // Its names may be paths beneath the directory: files in its folders (a pattern that
    // reaches into them, or the check box `subfolders`), new names in folders it makes.
    bool across_folders = false;
    std::string_view subfolders;
};

// In the order of the window's pages.
const std::vector<OperationDefinition>& operations();
const OperationDefinition& operation_definition(Operation operation);
// The position of the operation's page in the window's page control.
int page_index(Operation operation);
// What the operation does at a failure of its rule; a failure its row lacks is a
// programming error (std::logic_error).
const RuleFailurePolicy& rule_failure_policy(const OperationDefinition& operation, RuleFailure failure);
// "nimbrel e,DIRECTORY,SEARCHPATTERN,EXCHANGE,WITH": the operation's line of the usage.
std::string usage_line(const OperationDefinition& operation);
// The operation whose letter `letter` is; null for any other.
const OperationDefinition* operation_of_letter(char letter);

// The planner of a rename process of `operation` (its rule turned into a plan where it has
// one), made from the fields as `context` holds them.
std::unique_ptr<Planner> make_planner(const OperationDefinition& operation, const PlannerContext& context);

} // namespace nimbrel
