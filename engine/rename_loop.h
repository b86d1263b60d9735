#pragma once
// The per-name loop that every rename process runs, with the step it takes for each name
// as a parameter: the real step renames and records, a dry step only foresees (the rename
// plan). One start, one loop, one order, one set of rules and one failure policy for both.
#include "controls.h"
#include "fields.h"
#include "name_rules.h"

#include "platform/progress.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

class KeptValues;
struct ExpectedEntry;

// The names of one rename process, one at a time.
class NameSource {
public:
    enum class Next { Name, End, Failed };
    virtual ~NameSource() = default;
    virtual Next next(std::string& name) = 0;
};

// How a step went: Renamed (or would be), NotRenamed (this name alone failed; the loop goes
// on), Stopped (the process ends here, before the next name).
enum class StepResult { Renamed = 0, NotRenamed = -1, NoUndoFile = -2, Stopped = -3 };

// What happens to one name once its new name is made.
class NameStep {
public:
    virtual ~NameStep() = default;
    virtual StepResult rename(const std::string& old_name, const std::string& new_name) = 0;
    // The rule made no new name: the step tells it as `policy` says (with the rule's
    // `reason`, if any). Whether the process goes on is the policy's, not the step's.
    virtual void rule_failed(const std::string& name, const RuleFailurePolicy& policy, const std::string& reason) = 0;
};

// Reads the fields of an operation's page at the moments a rename process reads them, and
// makes each new name with the operation's rule.
class NameRule {
public:
    virtual ~NameRule() = default;
    // Reads the page's fields for this name and makes its new name into `new_name`, or
    // says why it cannot.
    virtual RuleFailure make(const std::string& name, std::string& new_name) = 0;
    // The name's file was renamed.
    virtual void renamed() {}

    // A rule that makes the whole plan before the first rename (the Template page) answers
    // true. The loop then hands it every name of the process first; the rule puts them in
    // the order it renames them (a name may come twice, through a temporary name) and
    // make() is called for each of that order.
    enum class PlanResult { Planned, Refused, Stopped };
    virtual bool plans() const { return false; }
    virtual PlanResult plan(std::vector<std::string>& names, const std::string& directory, Progress* progress)
    {
        (void)names;
        (void)directory;
        (void)progress;
        return PlanResult::Planned;
    }
    // A plan of the preview may take what earlier plans read from unchanged files.
    virtual void use_kept_values(KeptValues& kept) { (void)kept; }
    // Why the last make() (or plan()) failed where each name has a reason of its own; empty
    // otherwise. It follows the policy's box on a second line.
    virtual std::string reason() const { return {}; }
    // The last step was a file stepping aside to a temporary name: not a file of its own.
    virtual bool extra_step() const { return false; }
    // The last step gave such a file its new name, from the temporary name.
    virtual bool back_step() const { return false; }
    // What the plan tells of the last step where it renames: where the new name's values
    // came from, the way the file takes. Empty for most rules.
    virtual std::string note() const { return {}; }
    // The last step's new name stays taken by a file that keeps its name: the plan foresees
    // that it fails.
    virtual bool blocked_step() const { return false; }
    // What the last step's file was when the rule planned it (its entry, and the contents its
    // values were read from), for the rename step to check; null: the entry as listed.
    virtual const ExpectedEntry* expected_entry() const { return nullptr; }
};

// How a rename process of an operation starts with the fields as they stand: the pattern
// it lists, the order of its names, and the boxes of the start checks that fail (null where
// a check passes). A required field is checked before the names are listed, the pattern
// when they are listed.
struct RunStart {
    std::string pattern;
    NameOrder order = NameOrder::Listed;
    const char* field_missing = nullptr;
    const char* pattern_refused = nullptr;

    // The box that keeps the process from its first name; null when it starts.
    const char* stop() const { return field_missing ? field_missing : pattern_refused; }
};
RunStart start_run(const OperationDefinition& operation, const Controls& controls);

// Puts `items` in the order of a process whose names are in `order`; `name_of` gives an
// item's name.
template <class Item, class NameOf>
void put_in_order(NameOrder order, std::vector<Item>& items, NameOf name_of)
{
    if (order != NameOrder::Sorted)
        return;
    // std::string_view compares bytes as unsigned, a name before every longer name it begins.
    std::sort(items.begin(), items.end(), [&name_of](const Item& a, const Item& b) {
        return std::string_view(name_of(a)) < std::string_view(name_of(b));
    });
}

enum class LoopEnd { Stopped = 0, Finished = 1 };

struct LoopCounts {
    std::size_t handled = 0;  // names taken from the source
    std::size_t renamed = 0;    // unchanged names included: they too are recorded
    std::size_t unchanged = 0;  // renamed to the name they had
    std::size_t failed = 0;   // names the rule or the step could not rename
    std::size_t steps_aside = 0;  // renames of a file to a temporary name, counted nowhere else
    bool stopped_by_user = false;
    int stopped_by_signal = 0;  // the signal's number
};

// Takes every name from `names`, makes its new name with `rule` (the rule of `operation`)
// and hands it to `step`. Ends at the end of the names (Finished) or when the source, the
// step, the operation's failure policy or `progress` or a stop signal stops it. A ConversionError from a
// field passes on to the caller.
// A rule that plans (NameRule::plans) reads the files of `directory` first.
LoopEnd run_names(const OperationDefinition& operation, NameSource& names, NameRule& rule, NameStep& step,
                  LoopCounts& counts, Progress* progress = nullptr, std::size_t total = 0,
                  const std::string& directory = ".");

} // namespace nimbrel
