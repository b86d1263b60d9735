#pragma once
// The rows of the preview: one per name of a rename plan, in the order the run takes
// them, with its new name and a note. A row's text is made only when the view asks for
// it, so that a plan of 100 000 names is shown as quickly as one of ten.
#include "engine/rename_plan.h"

#include <QAbstractTableModel>
#include <QColor>
#include <memory>

namespace nimbrel {

class PlanTable : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { OldName = 0, NewName = 1, Note = 2, ColumnCount = 3 };

    using QAbstractTableModel::QAbstractTableModel;

    void set_plan(std::shared_ptr<const RenamePlan> plan);
    const std::shared_ptr<const RenamePlan>& plan() const { return plan_; }
    // The colour of the names that will fail, and of those unchanged or not reached.
    void set_colours(const QColor& failure, const QColor& muted);
    QColor failure_colour() const { return failure_; }
    QColor muted_colour() const { return muted_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::shared_ptr<const RenamePlan> plan_;
    QColor failure_{190, 0, 0};
    QColor muted_{115, 115, 115};
};

// The note of an entry as the preview shows it: why it fails ("already exists" for a name
// that is taken), what stops the run before it, or "unchanged".
QString plan_note(const PlanEntry& entry);

} // namespace nimbrel
