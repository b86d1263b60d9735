#pragma once
// The order in which a whole plan of renames can be carried out when new names are names
// that other files of the same run hold now: a file is renamed after the file that frees
// its new name, and a cycle (a swap, a renumbering into itself) goes through a free
// temporary name. Every step is an ordinary rename of one name to another, so the undo
// file records it as any rename and the undo, last pair first, reverses it.
// Pure: the caller lists the names; nothing is renamed here.
#include "plan.h"

#include <cstddef>
#include <cstdint>
#include <functional>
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
    std::uint32_t entry;  // index in the plan
    // The files of the cycle, for the steps to and from a temporary name.
    std::uint32_t cycle = 0;
    // The cycle's temporary name (SafeOrder::temporaries), for the steps to and from it.
    std::uint32_t temporary = 0;
    StepKind kind;  // Rename, or the steps to and from a temporary name of a cycle
    // The new name stays taken (by a file outside the run, a file of the run that keeps its
    // name, or an earlier file given the same name): tried last, the step fails as any
    // rename to a taken name does.
    bool blocked = false;
};

// The steps name their files by their index in the plan: a plan of 100 000 files keeps 16
// bytes a step, and the names stay where the caller keeps them.
struct SafeOrder {
    std::vector<RenameStep> steps;  // every file with a new name, blocked ones last
    std::vector<std::string> temporaries;  // one per cycle
    std::size_t blocked = 0;        // steps that will fail
    std::size_t cycles = 0;  // cycles gone through a temporary name

    // The names a step renames from and to, given its file's own name and new name.
    std::string_view from(const RenameStep& step, std::string_view old_name) const
    {
        return step.kind == StepKind::FromTemporary ? std::string_view(temporaries[step.temporary]) : old_name;
    }
    std::string_view to(const RenameStep& step, std::string_view new_name) const
    {
        return step.kind == StepKind::ToTemporary ? std::string_view(temporaries[step.temporary]) : new_name;
    }
    // The same, from the plan given to safe_order.
    std::string_view old_name(const RenameStep& step, const std::vector<PlannedRename>& plan) const
    {
        return from(step, plan[step.entry].old_name);
    }
    std::string_view new_name(const RenameStep& step, const std::vector<PlannedRename>& plan) const
    {
        return to(step, plan[step.entry].new_name);
    }
};

// `others`: the names of the directory that are not in the run. `ignores_case`: names
// equal but for a-z/A-Z are one name (FAT, exFAT); a file's own name in another case is
// free to it.
SafeOrder safe_order(const std::vector<PlannedRename>& plan, const std::vector<std::string_view>& others,
                     bool ignores_case);
// The same for `files` files whose names the caller gives by index (an empty new name: the
// file gets none), where a list of the pairs would double what a large plan keeps.
using NameOfFile = std::function<std::string_view(std::size_t file)>;
SafeOrder safe_order(std::size_t files, const NameOfFile& old_name, const NameOfFile& new_name,
                     const std::vector<std::string_view>& others, bool ignores_case);

// The temporary names: kTemporaryPrefix and a number.
inline constexpr const char* kTemporaryPrefix = ".nimbrel-swap-";

} // namespace nimbrel
