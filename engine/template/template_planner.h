#pragma once
// The Template page's planner: the whole process planned before the first rename (values
// read, names made, counters given, the safe order), then handed to the runner step by step.
#include "engine/plan.h"

#include <memory>

namespace nimbrel {

std::unique_ptr<Planner> make_template_planner(const PlannerContext& context);

} // namespace nimbrel
