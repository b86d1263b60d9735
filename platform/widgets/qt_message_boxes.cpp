/*
 * Asks a question in a modal message box parented to the given window, and turns the button
 * pressed into an Answer.
 */
#include "qt_message_boxes.h"

#include <QIcon>
#include <QMessageBox>
#include <QPushButton>

namespace nimbrel {

Answer QtMessageBoxes::ask(const std::string& title, const std::string& text, Buttons buttons)
{
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(title), QString::fromStdString(text),
                    QMessageBox::NoButton, parent_);
    // Plain text, so characters that look like markup show exactly as typed.
    box.setTextFormat(Qt::PlainText);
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
    // The pairs are OK and Cancel or Yes and No; with Buttons::Ok only the first button is added.
    if (second != QMessageBox::NoButton)
        box.addButton(second)->setIcon(QIcon());
    box.setDefaultButton(first);
    // The close box and Escape answer with the second button (OK where it is alone).
    box.setEscapeButton(second != QMessageBox::NoButton ? second : first);
    box.exec();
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
    // When the pressed button maps to none of the four answers, the answer is the one the escape
    // button stands for: OK, Cancel or No.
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
