#pragma once
// The rows of the preview: one per name of a rename plan, in the order the run takes
// them, with its new name and a note. A row's text is made only when the view asks for
// it, so that a plan of 100 000 names is shown as quickly as one of ten.
#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

class QFontMetrics;

namespace nimbrel {

// How a row is marked: as it stands, as a name that will fail, or muted (unchanged or
// not reached).
enum class RowMark { Plain, Failure, Muted };

struct PlanRow {
    std::string_view old_name;  // file names as bytes
    std::string_view new_name;
    RowMark mark = RowMark::Plain;
};

// What the table shows, asked for one row at a time.
class PlanRows {
public:
    virtual ~PlanRows() = default;
    virtual std::size_t size() const = 0;
    virtual PlanRow row(std::size_t index) const = 0;
    // Why the name fails, or what becomes of it; made only when shown.
    virtual QString note(std::size_t index) const = 0;
    // The names of a column longest in bytes, a few: the widest of them is about as wide as
    // the widest of all, and measuring a few is quick.
    virtual std::vector<std::string_view> longest_names(int column) const = 0;
};

class PlanTable : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { OldName = 0, NewName = 1, Note = 2, ColumnCount = 3 };

    using QAbstractTableModel::QAbstractTableModel;

    void set_rows(std::shared_ptr<const PlanRows> rows);
    // Whether a row's new name can be typed over (name_typed tells it; the rows stay as
    // they are until new ones are set).
    void set_names_editable(bool editable) { names_editable_ = editable; }
    bool names_editable() const { return names_editable_; }
    // The colour of the names that will fail, and of those unchanged or not reached.
    void set_colours(const QColor& failure, const QColor& muted);
    QColor failure_colour() const { return failure_; }
    QColor muted_colour() const { return muted_; }
    // The width that shows every name of the column whole in `metrics`.
    int names_width(Column column, const QFontMetrics& metrics) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    // A new name was typed into row `row` (of the rows set).
    void name_typed(int row, const QString& name);

private:
    std::shared_ptr<const PlanRows> rows_;
    QColor failure_{190, 0, 0};
    QColor muted_{115, 115, 115};
    bool names_editable_ = false;
};

} // namespace nimbrel
