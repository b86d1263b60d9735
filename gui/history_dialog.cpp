/*
 * Lists past rename processes in a read-only table. The newest row is bold and the older rows are
 * disabled. The Undo button calls the caller's function and shows the rows it returns in place of
 * the old ones. The empty-history label and the Undo button follow whether any rows remain.
 */
#include "gui/history_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace nimbrel {

HistoryDialog::HistoryDialog(const std::vector<Row>& rows, UndoNewest undo_newest, QWidget* parent)
    : QDialog(parent),
      undo_newest_(std::move(undo_newest)),
      table_(new QTableWidget(0, 4, this)),
      empty_(new QLabel("The history holds no rename process to undo.", this)),
      undo_(new QPushButton("&Undo newest", this))
{
    setObjectName("history_dialog");
    setWindowTitle("History");
    // Each process may have renamed into names an older one had left: undone newest first,
    // every name finds its place free again.
    auto* intro = new QLabel("The last rename processes, newest first. They are undone newest first: only the "
                             "newest can be undone, then the one before it.",
                             this);
    intro->setWordWrap(true);
    table_->setObjectName("history_table");
    table_->setHorizontalHeaderLabels({"When", "Folder", "Operation", "Files"});
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    table_->verticalHeader()->hide();
    // The table only displays rows: it cannot be edited, and no rows can be selected.
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setAccessibleName("Rename processes");
    empty_->setObjectName("history_empty");
    undo_->setObjectName("history_undo");
    // The function is called directly, so the dialog needs a callable. Its result replaces the
    // table, so the next newest process becomes the bold row.
    connect(undo_, &QPushButton::clicked, this, [this] { show_rows(undo_newest_()); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // As an action button, Undo sits among the box's buttons without closing the dialog.
    buttons->addButton(undo_, QDialogButtonBox::ActionRole);
    // Close, like Escape, ends the dialog through reject.
    connect(buttons, &QDialogButtonBox::rejected, this, &HistoryDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(table_);
    layout->addWidget(empty_);
    layout->addWidget(buttons);
    show_rows(rows);
    resize(640, 360);
}

void HistoryDialog::show_rows(const std::vector<Row>& rows)
{
    // Old rows are cleared first, so each undo redraws the table instead of adding to it.
    table_->setRowCount(0);
    for (const Row& row : rows) {
        const int at = table_->rowCount();
        table_->insertRow(at);
        // The order of the texts matches the header labels.
        const QString texts[] = {row.when, row.folder, row.operation, row.files};
        for (int column = 0; column < 4; ++column) {
            auto* item = new QTableWidgetItem(texts[column]);
            // The newest alone can be undone; the others are shown as waiting.
            if (at == 0) {
                QFont font = item->font();
                font.setBold(true);
                item->setFont(font);
            } else {
                // Clearing ItemIsEnabled greys the cell, marking that process as not yet undoable.
                item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
            }
            table_->setItem(at, column, item);
        }
    }
    // With no rows, the label shows and Undo is disabled, so undo_newest_ is not called on an
    // empty history.
    empty_->setVisible(rows.empty());
    undo_->setEnabled(!rows.empty());
}

} // namespace nimbrel
