#pragma once
// A window of help text beside the main window: not modal, so the page it explains can be
// used while it shows; Escape closes it.
#include <QDialog>

class QTextBrowser;

namespace nimbrel {

class HelpWindow : public QDialog {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent);

    // Shows `html` under `title`, from its top, whether the window shows or not.
    void set_help(const QString& title, const QString& html);
    // Shows the window on top of the others, with the keyboard's focus.
    void show_up();
    QTextBrowser* text() const { return text_; }

private:
    QTextBrowser* text_;
};

} // namespace nimbrel
