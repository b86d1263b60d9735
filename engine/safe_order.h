#pragma once
// The order in which a whole plan of renames can be carried out when new names are names
// that other files of the same run hold now: a file is renamed after the file that frees
// its new name, and a cycle (a swap, a renumbering into itself) goes through a free
// temporary name. Every step is an ordinary rename of one name to another, so the undo
// file records it as any rename and the undo, last pair first, reverses it.
// Pure: the caller lists the names; nothing is renamed here.
#include "plan.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

// One file of the run: its name and the name it is to get (empty: it gets none and keeps
// its name).
struct PlannedRename {
    std::string_view old_name;
    std::string_view new_name;
};

struct RenameStep {
    std::size_t entry;  // index in the plan
    StepKind kind;      // Rename, or the steps to and from a temporary name of a cycle
    std::string old_name;
    std::string new_name;
    std::size_t cycle = 0;  // the files of the cycle, for the steps to and from a temporary name
    // The new name stays taken (by a file outside the run, a file of the run that keeps its
    // name, or an earlier file given the same name): tried last, the step fails as any
    // rename to a taken name does.
    bool blocked = false;
};

struct SafeOrder {
    std::vector<RenameStep> steps;  // every file with a new name, blocked ones last
    std::size_t blocked = 0;        // steps that will fail
    std::size_t cycles = 0;  // cycles gone through a temporary name
};

// `others`: the names of the directory that are not in the run. `ignores_case`: names
// equal but for a-z/A-Z are one name (FAT, exFAT); a file's own name in another case is
// free to it.
SafeOrder safe_order(const std::vector<PlannedRename>& plan, const std::vector<std::string_view>& others,
                     bool ignores_case);

// The temporary names: kTemporaryPrefix and a number.
inline constexpr const char* kTemporaryPrefix = ".nimbrel-swap-";

} // namespace nimbrel
