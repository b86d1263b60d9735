#pragma once
// A rename process as a plan of steps. Every operation hands the runner (plan_runner.h) a
// planner, which gives the files' steps one at a time: old name, new name, the kind of step,
// a note, or the reason a file gets no new name. A per-name rule becomes a planner through
// one adapter (per_name_planner.h); a planner of the whole process (the Template page)
// plans every file before the first step. The runner takes the steps with the real step,
// which renames and records, or the dry one, which foresees (rename_plan.h).
#include "name_rules.h"

#include "platform/entry_identity.h"
#include "platform/progress.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace nimbrel {

class Controls;
class DirectorySnapshot;

enum class StepKind : unsigned char {
    Rename,         // a file from its name to its new name
    ToTemporary,    // the temporary step: a file of a cycle steps aside to a free name
    FromTemporary,  // and takes its new name from there once the cycle has moved on
};

// No entry of the directory is known for a step's old name (a temporary name).
inline constexpr std::uint32_t kNoEntry = ~std::uint32_t{0};

struct PlannedStep {
    std::string old_name;
    std::string new_name;  // empty where the planner gives the file none
    StepKind kind = StepKind::Rename;
    RuleFailure failure = RuleFailure::None;  // why the file gets no new name
    std::string reason;  // the failure's words where each file has its own
    std::string note;    // where the new name came from, the way the file takes
    std::uint32_t entry = kNoEntry;  // the old name's entry in the directory, where known
    ContentStamp read;  // the contents the new name's values were read from, where read

    // A rename of its own, not a file of its own.
    bool temporary() const { return kind == StepKind::ToTemporary; }
};

// The names of one rename process, one at a time, in the operation's order.
class NameSource {
public:
    enum class Next { Name, End, Failed };
    virtual ~NameSource() = default;
    [[nodiscard]] virtual Next next(std::string& name) = 0;
    // The entry in the directory of the name last given, where the source knows it.
    virtual std::uint32_t entry() const { return kNoEntry; }
};

class Planner {
public:
    enum class Start {
        Planned,
        Refused,  // the process cannot start: refusal() says why
        Stopped,  // the user or a signal stopped the planning
        Failed,   // the names could not be read (their box has been shown)
    };
    virtual ~Planner() = default;
    // Before the first step: a planner of the whole process takes every name of `names`
    // and plans; a per-name planner keeps the source and takes a name per step.
    [[nodiscard]] virtual Start start(NameSource& names, const DirectorySnapshot& directory, Progress* progress) = 0;
    // The next step, in the order the run takes them.
    [[nodiscard]] virtual NameSource::Next next(PlannedStep& step) = 0;
    // The step's file was renamed: a per-name rule may make the next name from it.
    virtual void renamed(const PlannedStep& step) { (void)step; }
    // Why start() refused.
    virtual std::string refusal() const { return {}; }
};

// What the steps of one process came to.
struct LoopCounts {
    std::size_t handled = 0;    // files taken from the plan
    std::size_t renamed = 0;    // unchanged names included: they too are recorded
    std::size_t unchanged = 0;  // renamed to the name they had
    std::size_t failed = 0;     // files the planner or the step could not rename
    std::size_t temporary_steps = 0;  // renames to a temporary name, counted nowhere else
    bool stopped_by_user = false;
    int stopped_by_signal = 0;  // the signal's number
    bool refused = false;       // the planner refused the process before its first step
};

// What planners keep between the plans of one preview (values read from files), so that a
// change of a field does not read every file again. A rename process reads afresh.
class PlanCache {
public:
    virtual ~PlanCache() = default;
};

struct PlannerContext {
    const Controls& controls;  // the fields, read when the process reads them
    long long file_count = 0;  // the names the process works on
    // The preview's cache slot (null for a rename process); a planner that keeps values
    // puts its own cache there.
    std::unique_ptr<PlanCache>* cache = nullptr;
};

using PlannerFactory = std::unique_ptr<Planner> (*)(const PlannerContext& context);

} // namespace nimbrel
