/*
 * Serves the preview rows to a view from a shared PlanRows source, making text only for the rows
 * and roles the view asks for. set_rows resets the whole model. A typed new name goes out through
 * name_typed and is not kept here, so the row shows its old name until new rows are set.
 */
#include "plan_table.h"

#include "qt_text.h"

#include <QFontMetrics>
#include <algorithm>

#include "file_list.h"

namespace nimbrel {

void PlanTable::set_rows(std::shared_ptr<const PlanRows> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void PlanTable::set_colours(const QColor& failure, const QColor& muted)
{
    failure_ = failure;
    muted_ = muted;
    // Only the foreground role changes, over every cell; an empty table emits nothing, since
    // index(0, 0) would then be invalid.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1), {Qt::ForegroundRole});
}

int PlanTable::names_width(Column column, const QFontMetrics& metrics) const
{
    int widest = 0;
    // Only the few longest names are measured; with no rows set the width is 0.
    if (rows_)
        for (std::string_view name : rows_->longest_names(column))
            widest = std::max(widest, metrics.horizontalAdvance(qt_text(name)));
    return widest;
}

int PlanTable::rowCount(const QModelIndex& parent) const
{
    // A flat table: a valid parent has no children, and with no rows set there are none.
    return parent.isValid() || !rows_ ? 0 : static_cast<int>(rows_->size());
}

int PlanTable::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant PlanTable::data(const QModelIndex& index, int role) const
{
    // Checking against rowCount also covers rows_ being null, since rowCount is then 0.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    // Tooltips carry the same text, so a name cut by a narrow column can still be read whole.
    case Qt::ToolTipRole: {
        const PlanRow row = rows_->row(static_cast<std::size_t>(index.row()));
        switch (index.column()) {
        case OldName: return display_name(row.old_name);
        case NewName: return display_name(row.new_name);
        case Note: return rows_->note(static_cast<std::size_t>(index.row()));
        }
        return {};
    }
    case Qt::EditRole:
        // The editor starts from the raw new name through qt_text, not from display_name.
        if (index.column() == NewName)
            return qt_text(rows_->row(static_cast<std::size_t>(index.row())).new_name);
        return {};
    case Qt::ForegroundRole:
        switch (rows_->row(static_cast<std::size_t>(index.row())).mark) {
        case RowMark::Muted: return muted_;
        case RowMark::Failure: return failure_;
        // No colour, so the view's own palette applies.
        case RowMark::Plain: return {};
        }
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags PlanTable::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (names_editable_ && index.isValid() && index.column() == NewName)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool PlanTable::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!names_editable_ || role != Qt::EditRole || !index.isValid() || index.column() != NewName ||
        index.row() >= rowCount())
        return false;
    // Returns true, yet the model is unchanged: the owner decides what the typed name becomes.
    emit name_typed(index.row(), value.toString());
    return true;
}

QVariant PlanTable::headerData(int section, Qt::Orientation orientation, int role) const
{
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
