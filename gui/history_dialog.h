#pragma once
// The history dialog: the rename processes kept to be undone, newest first, and a button that
// undoes the newest. It knows nothing of the history; whoever opens it hands it the rows and
// a function that undoes the newest process and gives the rows after it.
#include <QDialog>
#include <QString>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

namespace nimbrel {

class HistoryDialog : public QDialog {
public:
    struct Row {
        QString when;
        QString folder;
        QString operation;
        QString files;  // "12 files", "12 files, 3 not undone"
    };
    // Undoes the newest process (its boxes shown) and gives the rows as they are after it.
    using UndoNewest = std::function<std::vector<Row>()>;

    HistoryDialog(const std::vector<Row>& rows, UndoNewest undo_newest, QWidget* parent = nullptr);
    void show_rows(const std::vector<Row>& rows);

private:
    UndoNewest undo_newest_;
    QTableWidget* table_;
    QLabel* empty_;
    QPushButton* undo_;
};

} // namespace nimbrel
