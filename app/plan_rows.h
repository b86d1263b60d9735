#pragma once
// A rename plan as the rows of the preview's table.
#include "engine/rename_plan.h"
#include "gui/plan_table.h"

#include <memory>

namespace nimbrel {

class RenamePlanRows : public PlanRows {
public:
    explicit RenamePlanRows(std::shared_ptr<const RenamePlan> plan) : plan_(std::move(plan)) {}

    std::size_t size() const override { return plan_->entries.size(); }
    PlanRow row(std::size_t index) const override;
    QString note(std::size_t index) const override;

    const RenamePlan& plan() const { return *plan_; }

private:
    std::shared_ptr<const RenamePlan> plan_;
};

// The note of an entry as the preview shows it: why it fails ("already exists" for a name
// that is taken), what stops the run before it, or "unchanged".
QString plan_note(const PlanEntry& entry);

} // namespace nimbrel
