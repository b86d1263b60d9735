/*
 * Fills a non-modal dialog with a text browser. set_help replaces the title and the text, and
 * show_up shows, raises and activates the window.
 */
#include "help_window.h"

#include <QTextBrowser>
#include <QVBoxLayout>

namespace nimbrel {

HelpWindow::HelpWindow(QWidget* parent) : QDialog(parent), text_(new QTextBrowser(this))
{
    setModal(false);
    // Clicked links are not followed by the browser itself.
    text_->setOpenLinks(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text_);
    resize(780, 540);
}

void HelpWindow::set_help(const QString& title, const QString& html)
{
    setWindowTitle(title);
    text_->setHtml(html);
}

void HelpWindow::show_up()
{
    show();
    raise();
    activateWindow();
}

} // namespace nimbrel
