#include "qt_message_boxes.h"

#include <QApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QScreen>
#include <algorithm>
#include <QMessageBox>
#include <QPushButton>

namespace nimbrel {

namespace {

// QMessageBox wraps every text wider than about 500 pixels, which breaks the usage
// lines in the middle of "l|r". The box is made as wide as its longest line instead,
// as far as the screen allows.
void keep_lines_whole(QMessageBox& box)
{
    auto* label = box.findChild<QLabel*>("qt_msgbox_label");
    if (!label)
        return;
    const QFontMetrics metrics(label->font());
    int widest = 0;
    for (const QString& line : box.text().split(u'\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line) + 2);
    // Nor is the title cut: a window manager draws it larger, beside its buttons.
    widest = std::max(widest, metrics.horizontalAdvance(box.windowTitle()) * 3 / 2 + 100);
    if (QScreen* screen = box.screen())
        widest = std::min(widest, screen->availableGeometry().width() * 4 / 5);
    label->setMinimumWidth(widest);
}

} // namespace

Answer QtMessageBoxes::ask(const std::string& title, const std::string& text, Buttons buttons)
{
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(title), QString::fromStdString(text),
                    QMessageBox::NoButton, parent_);
    box.setTextFormat(Qt::PlainText);
    // A box is a window of its own and takes no font from its parent: it shows the font
    // its window chose, as the window's menus do.
    if (parent_)
        box.setFont(parent_->window()->font());
    QMessageBox::StandardButton first = QMessageBox::Ok;
    QMessageBox::StandardButton second = QMessageBox::NoButton;
    switch (buttons) {
    case Buttons::Ok:
        break;
    case Buttons::OkCancel:
        second = QMessageBox::Cancel;
        break;
    case Buttons::YesNo:
        first = QMessageBox::Yes;
        second = QMessageBox::No;
        break;
    }
    // No icon anywhere in the box, the buttons' included.
    box.addButton(first)->setIcon(QIcon());
    if (second != QMessageBox::NoButton)
        box.addButton(second)->setIcon(QIcon());
    box.setDefaultButton(first);
    // The close box and Escape answer with the second button (OK where it is alone).
    box.setEscapeButton(second != QMessageBox::NoButton ? second : first);
    keep_lines_whole(box);
    // A box during long work shows the pointer, not the busy cursor of the work.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    box.exec();
    QApplication::restoreOverrideCursor();
    const QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
    switch (pressed) {
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    default:
        break;
    }
    switch (buttons) {
    case Buttons::Ok:
        return Answer::Ok;
    case Buttons::OkCancel:
        return Answer::Cancel;
    case Buttons::YesNo:
        break;
    }
    return Answer::No;
}

} // namespace nimbrel
