#pragma once
// The one runner of every rename process: it takes the steps of an operation's planner one
// at a time and hands each to a step action, the real one (the rename step, which renames
// and records) or the dry one (the plan, which foresees). One start, one order, one loop
// and one failure policy for both.
#include "controls.h"
#include "operations.h"
#include "plan.h"

#include "platform/progress.h"

#include <algorithm>
#include <memory>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

// How a rename process of an operation starts with the fields as they stand: the pattern
// it lists, the order of its names, and the boxes of the start checks that fail (null where
// a check passes). A required field is checked before the names are listed, the pattern
// when they are listed.
struct RunStart {
    std::string pattern;
    NameOrder order = NameOrder::Listed;
    const char* field_missing = nullptr;
    const char* pattern_refused = nullptr;
    // How many levels of folders below the directory the names come from (-1: all; 0: the
    // directory alone), for an operation across folders.
    int depth = 0;
    // Files picked one by one: the process takes them and no pattern.
    std::shared_ptr<const PickedFiles> picked;

    // Names are paths beneath the directory: the files come from its folders.
    bool from_folders() const { return depth != 0 || (picked && picked->across_folders()); }
    // The box that keeps the process from its first name; null when it starts.
    const char* stop() const { return field_missing ? field_missing : pattern_refused; }
};
RunStart start_run(const OperationDefinition& operation, const Controls& controls);

// How a step went: Renamed (or would be), NotRenamed (this file alone failed; the run goes
// on), NoUndoFile (nothing can be recorded: the run ends), Stopped (the run ends here).
enum class [[nodiscard]] StepResult { Renamed = 0, NotRenamed = -1, NoUndoFile = -2, Stopped = -3 };

// What happens to each step: the real rename or the dry one.
class StepAction {
public:
    virtual ~StepAction() = default;
    virtual StepResult rename(const PlannedStep& step) = 0;
    // The planner gave the file no new name: tell it now as `policy` says (a box, a note).
    // Whether the process goes on is the policy's, applied by the runner.
    virtual void rule_failed(const PlannedStep& step, const RuleFailurePolicy& policy) = 0;
    // The failures whose policy tells each reason once, at the end of the process.
    virtual void tell_once(const std::vector<std::string>& lines) = 0;
    // The planner refused the process: `text` is the operation's box and the reason.
    virtual void refused(const std::string& text) = 0;
};

enum class [[nodiscard]] LoopEnd { Stopped = 0, Finished = 1 };


// Starts `planner` on `names` and hands every step to `action`. Ends at the end of the plan
// (Finished) or when the names, the step, the operation's failure policy, `progress` or a
// stop signal stop it. A ConversionError from a field passes on to the caller.
LoopEnd run_plan(const OperationDefinition& operation, Planner& planner, NameSource& names,
                 const DirectorySnapshot& directory, StepAction& action, LoopCounts& counts,
                 Progress* progress = nullptr, std::size_t total = 0);

} // namespace nimbrel
