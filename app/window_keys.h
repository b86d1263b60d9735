#pragma once
// The window's keys beyond the letters of its menus: Ctrl+Z undoes the last rename process
// (the undo item's key), F1 shows the help of the page in front (the help item's key), and
// Ctrl+Enter presses the Go button of the page in front. The four pages' own controls keep
// the keys they had.
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <set>

namespace nimbrel {

class MainWindow;

QKeySequence undo_key();
QKeySequence help_key();
QList<QKeySequence> go_keys();

// Gives the window its Go keys, and decides what Ctrl+Z does in an edit field: the field's
// own undo of what was typed there since the last rename process, else the undo of that
// process, so that Ctrl+Z right after Ctrl+Enter undoes the renames and not the typing.
class WindowKeys : public QObject {
public:
    explicit WindowKeys(MainWindow& window);

    // A rename process renamed files: Ctrl+Z undoes it, in every edit field too, until one
    // is typed in again.
    void rename_process_ran() { typed_since_.clear(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MainWindow& window_;
    std::set<const QObject*> typed_since_; // edit fields typed in since the last rename process
};

} // namespace nimbrel
