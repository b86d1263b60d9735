#include "plan_rows.h"

namespace nimbrel {

QString plan_note(const PlanEntry& entry)
{
    if (entry.unchanged())
        return QStringLiteral("unchanged");
    if (entry.outcome == PlanOutcome::NameTaken)
        return QStringLiteral("already exists");  // the name stands beside it
    return QString::fromUtf8(entry.reason.data(), static_cast<qsizetype>(entry.reason.size()));
}

PlanRow RenamePlanRows::row(std::size_t index) const
{
    const PlanEntry& entry = plan_->entries[index];
    RowMark mark = RowMark::Plain;
    if (entry.outcome == PlanOutcome::NotReached || entry.unchanged())
        mark = RowMark::Muted;
    else if (!entry.renamed())
        mark = RowMark::Failure;
    return {entry.old_name, entry.new_name, mark};
}

QString RenamePlanRows::note(std::size_t index) const { return plan_note(plan_->entries[index]); }

} // namespace nimbrel
