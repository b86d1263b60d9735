#pragma once
// The per-name loop that every rename process runs, with the step it takes for each name
// as a parameter: the real step renames and records, a dry step only foresees (the rename
// plan). One loop, one order, one set of rules for both.
#include "controls.h"
#include "fields.h"
#include "name_rules.h"

#include "platform/progress.h"

#include <cstddef>
#include <memory>
#include <string>

namespace nimbrel {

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
    // The rule made no new name. Renamed is never answered; Stopped ends the process.
    virtual StepResult rule_failed(const std::string& name, RuleFailure failure) = 0;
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
};

// The rule of `operation`. Numbering reads its start number here, once for the whole
// process; `file_count` is the number of names the process works on.
std::unique_ptr<NameRule> make_rule(Operation operation, const Controls& controls, long long file_count);

enum class LoopEnd { Stopped = 0, Finished = 1 };

struct LoopCounts {
    std::size_t handled = 0;  // names taken from the source
    std::size_t renamed = 0;
    std::size_t failed = 0;   // names the rule or the step could not rename
    bool stopped_by_user = false;
    int stopped_by_signal = 0;  // the signal's number
};

// Takes every name from `names`, makes its new name with `rule` and hands it to `step`.
// Ends at the end of the names (Finished) or when the source, the step, `progress` or a stop
// signal stops it. A ConversionError from a field passes on to the caller.
LoopEnd run_names(NameSource& names, NameRule& rule, NameStep& step, LoopCounts& counts,
                  Progress* progress = nullptr, std::size_t total = 0);

} // namespace nimbrel
