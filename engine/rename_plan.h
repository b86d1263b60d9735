#pragma once
// What a rename process would do, foreseen without renaming: the same names in the same
// order, the same rules, the fields read as the run reads them, against a model of the
// directory in which names are taken and freed as the run would meet them.
#include "controls.h"
#include "fields.h"

#include <cstddef>
#include <string>
#include <vector>

namespace nimbrel {

enum class PlanOutcome {
    Renamed,      // would be renamed (to the same name when nothing changes)
    NameTaken,    // the new name is taken when the run reaches it
    RefusedName,  // no file can have the new name (empty, "." or "..", a '/', a line break)
    NameTooLong,  // longer than the volume allows
    RuleFailed,   // the rule makes no new name (no new_name then)
    NotReached,   // the run would end before this name
};

struct PlanEntry {
    std::string old_name;
    std::string new_name;
    PlanOutcome outcome = PlanOutcome::Renamed;
    std::string reason;  // why it would fail; empty when renamed

    bool renamed() const { return outcome == PlanOutcome::Renamed; }
    bool unchanged() const { return renamed() && new_name == old_name; }
};

struct RenamePlan {
    std::vector<PlanEntry> entries;  // every listed name, in the order the run takes them
    // The run would stop at once or part way, with this box (empty when it runs through).
    std::string stop;
    std::size_t renamed = 0;  // unchanged names included
    std::size_t failed = 0;   // every entry that is not renamed
};

// Foresees the rename process that "Go !" of `operation` would start in `directory` with
// the fields as `controls` holds them. Renames nothing and writes no file.
RenamePlan plan_rename(Operation operation, const Controls& controls, const std::string& directory);

} // namespace nimbrel
