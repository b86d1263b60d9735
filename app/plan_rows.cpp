#include "plan_rows.h"

#include "gui/qt_text.h"

namespace nimbrel {

QString plan_note(const PlanEntry& entry)
{
    if (entry.unchanged())
        return QStringLiteral("unchanged");
    if (entry.outcome == PlanOutcome::NameTaken)
        return QStringLiteral("already exists");  // the name stands beside it
    return qt_text(entry.renamed() ? entry.note : entry.reason);
}

RenamePlanRows::RenamePlanRows(std::shared_ptr<const RenamePlan> plan) : plan_(std::move(plan))
{
    if (plan_->temporary_steps > 0)
        files_ = plan_files(*plan_);
}

PlanRow RenamePlanRows::row(std::size_t index) const
{
    const PlanFile file = this->file(index);
    const PlanEntry& entry = plan_->entries[file.last];
    RowMark mark = RowMark::Plain;
    if (entry.outcome == PlanOutcome::NotReached || entry.unchanged())
        mark = RowMark::Muted;
    else if (!entry.renamed())
        mark = RowMark::Failure;
    return {plan_->entries[file.first].old_name, entry.new_name, mark};
}

QString RenamePlanRows::note(std::size_t index) const { return plan_note(plan_->entries[file(index).last]); }

} // namespace nimbrel
