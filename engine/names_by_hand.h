#pragma once
// New names typed by hand in place of the planned ones, by the file's name now: the
// preview's edited cells and the lines of --edit. The Template page's planner applies them
// before the safe order, and every typed name is checked as a planned name is.
#include <map>
#include <optional>
#include <string>

namespace nimbrel {

struct NameByHand {
    std::string typed;
    // The name the page's fields planned for the file when the name was typed ("" where
    // they planned none): the typed name holds while they plan that one. Without it, it
    // always holds.
    std::optional<std::string> planned;
};

struct NamesByHand {
    std::map<std::string, NameByHand, std::less<>> names;  // by the file's name now
    // Every file of the run has its name here (a list edited as a whole): a file that has
    // none refuses the run, for the files changed since the list was made.
    bool every_file = false;

    bool empty() const { return names.empty() && !every_file; }
};

} // namespace nimbrel
