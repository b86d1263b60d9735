/*
 * Offers a shared RenamePlan to Qt views as a flat table with one row per entry and three columns:
 * old name, new name, note. Each cell's text is made only when data() is asked for it. set_plan
 * swaps the plan under a model reset. set_colours changes the two text colours and tells the views
 * to repaint only the foreground of every cell.
 */
#include "plan_table.h"

#include "platform/widgets/file_list.h"

namespace nimbrel {

// The reason's bytes are read as UTF-8 with an explicit length.
QString plan_note(const PlanEntry& entry)
{
    if (entry.unchanged())
        return QStringLiteral("unchanged");
    if (entry.outcome == PlanOutcome::NameTaken)
        return QStringLiteral("already exists");  // the name stands beside it
    return QString::fromUtf8(entry.reason.data(), static_cast<qsizetype>(entry.reason.size()));
}

void PlanTable::set_plan(std::shared_ptr<const RenamePlan> plan)
{
    // The reset brackets the swap, so the views drop every row they hold before the new plan's
    // rows are counted.
    beginResetModel();
    plan_ = std::move(plan);
    endResetModel();
}

void PlanTable::set_colours(const QColor& failure, const QColor& muted)
{
    failure_ = failure;
    muted_ = muted;
    // With no rows, index(0, 0) would be invalid, so nothing is signalled; naming only
    // ForegroundRole keeps views from fetching the text again.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1), {Qt::ForegroundRole});
}

int PlanTable::rowCount(const QModelIndex& parent) const
{
    // No plan gives zero rows, and a valid parent gives zero because the table is flat.
    return parent.isValid() || !plan_ ? 0 : static_cast<int>(plan_->entries.size());
}

int PlanTable::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant PlanTable::data(const QModelIndex& index, int role) const
{
    // Also covers a null plan, whose row count is 0, before plan_ is dereferenced.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const PlanEntry& entry = plan_->entries[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    // The tooltip repeats the cell's text, so a name cut short in its column can still be read
    // whole.
    case Qt::ToolTipRole:
        switch (index.column()) {
        case OldName: return display_name(entry.old_name);
        case NewName: return display_name(entry.new_name);
        case Note: return plan_note(entry);
        }
        return {};
    case Qt::ForegroundRole:
        // An empty QVariant leaves the view's default text colour for renamed entries.
        if (entry.outcome == PlanOutcome::NotReached || entry.unchanged())
            return muted_;
        if (!entry.renamed())
            return failure_;
        return {};
    default:
        return {};
    }
}

QVariant PlanTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only the horizontal header has titles; rows are left unlabelled.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case OldName: return QStringLiteral("Old name");
    case NewName: return QStringLiteral("New name");
    case Note: return QStringLiteral("Note");
    }
    return {};
}

} // namespace nimbrel
