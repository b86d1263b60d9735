#pragma once
// What a rename process would do, foreseen without renaming: the same names in the same
// order, the same rules, the fields read as the run reads them, against a model of the
// directory in which names are taken and freed as the run would meet them.
#include "controls.h"
#include "operations.h"
#include "plan.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

class DirectorySnapshot;

enum class PlanOutcome {
    Renamed,      // would be renamed (to the same name when nothing changes)
    NameTaken,    // the new name is taken when the run reaches it
    RefusedName,  // no file can have the new name (empty, "." or "..", a '/', a line break)
    NameTooLong,  // longer than the volume allows
    RuleFailed,   // the rule makes no new name (no new_name then)
    NotReached,   // the run would end before this name
};

// The text of a plan's entries, kept in blocks that never move: the entries' views stay
// valid however much is added, and a plan of 100 000 names costs a few allocations, not
// 100 000.
class PlanText {
public:
    PlanText() = default;
    PlanText(const PlanText&) = delete;
    PlanText& operator=(const PlanText&) = delete;

    // A lasting copy of `text`.
    std::string_view keep(std::string_view text);

private:
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t used_ = 0;  // of the last block
    std::size_t room_ = 0;  // in the last block
};

// The entries' texts are views into the plan's text (or into texts that live as long as
// the program).
struct PlanEntry {
    std::string_view old_name;
    std::string_view new_name;  // empty where the planner makes none
    PlanOutcome outcome = PlanOutcome::Renamed;
    std::string_view reason;  // why it would fail; empty when renamed
    // Where a renamed file's new name came from, and the way it takes (the Template page).
    std::string_view note;
    StepKind kind = StepKind::Rename;

    bool renamed() const { return outcome == PlanOutcome::Renamed; }
    bool unchanged() const { return renamed() && new_name == old_name; }
    // A rename of its own, not a file of its own: the temporary step of a file of a cycle.
    bool temporary() const { return kind == StepKind::ToTemporary && renamed(); }
};

struct RenamePlan {
    std::vector<PlanEntry> entries;  // every listed name, in the order the run takes them
    // The run would stop at once or part way, with this box (empty when it runs through).
    std::string stop;
    // The planner refused the process before its first file (`stop` says why): told once,
    // not once per file.
    bool refused = false;
    std::size_t renamed = 0;  // unchanged names included
    std::size_t failed = 0;   // every entry that is not renamed
    std::size_t left_out = 0;  // files the pattern matched that hold a line break in their name
    std::size_t temporary_steps = 0;  // entries of PlanEntry::temporary()
    // Holds what the entries show; shared by the copies of the plan.
    std::shared_ptr<PlanText> text = std::make_shared<PlanText>();
};

// Foresees the rename process that "Go !" of `operation` would start in `directory` with
// the fields as `controls` holds them. Renames nothing and writes no file. With `cache`, a
// planner takes the values it read for earlier plans from it where the files are unchanged,
// and keeps what it reads there for the next plan.
RenamePlan plan_rename(Operation operation, const Controls& controls, const DirectorySnapshot& directory,
                       std::unique_ptr<PlanCache>* cache = nullptr);
RenamePlan plan_rename(Operation operation, const Controls& controls, const std::string& directory);

// One file of a plan: the entry of its first step, whose old name is the file's name now,
// and that of its last, with its new name, outcome and note. The same entry but for a file
// that goes through a temporary name.
struct PlanFile {
    std::size_t first;
    std::size_t last;
};
// Every file of `plan` once, in the order of their first steps.
std::vector<PlanFile> plan_files(const RenamePlan& plan);

// "1 204 to rename, 3 will fail", with the unchanged names and those not reached where
// there are any, and the files left out for a line break in their name.
std::string plan_summary(const RenamePlan& plan);

} // namespace nimbrel
