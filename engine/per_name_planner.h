#pragma once
// An operation that makes each new name from the old one alone (Delete, Add, Number,
// Exchange) is a per-name rule; one adapter turns it into a planner, taking a name from the
// process's names at each step, so that the rule reads its page's fields at the moments a
// rename process reads them and may make the next name from the last rename (Numbering's
// number passes on when a file could not be renamed).
#include "plan.h"

#include <memory>
#include <string>

namespace nimbrel {

class NameRule {
public:
    virtual ~NameRule() = default;
    // Reads the page's fields for this name and makes its new name into `new_name`, or
    // says why it cannot.
    [[nodiscard]] virtual RuleFailure make(const std::string& name, std::string& new_name) = 0;
    // The name's file was renamed.
    virtual void renamed() {}
};

std::unique_ptr<Planner> plan_each_name(std::unique_ptr<NameRule> rule);

} // namespace nimbrel
