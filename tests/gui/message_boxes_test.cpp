// Real modal message boxes, answered by a polling timer as a user would answer them.
#include "modal_answerer.h"

#include "gui/qt_message_boxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace nimbrel::test {
namespace {

// One call of ask: the buttons asked for, the button the answerer presses (NoButton stands for
// pressing Escape), the standard buttons the box must show, and the answer ask must return.
struct BoxCase {
    Buttons buttons;
    QMessageBox::StandardButton press;  // NoButton: Escape
    QList<QMessageBox::StandardButton> shown;
    Answer answer;
};

// Each case opens a real modal box through ask; the answerer's callback only records what the box
// shows and then answers it, and the checks run on those records once ask has returned.
TEST(QtMessageBoxes, ShowExactlyTheNamedButtonsWithoutIconParentedToTheWindow)
{
    QWidget window;
    window.show();
    QtMessageBoxes boxes(&window);
    const std::vector<BoxCase> cases = {
        {Buttons::Ok, QMessageBox::Ok, {QMessageBox::Ok}, Answer::Ok},
        {Buttons::Ok, QMessageBox::NoButton, {QMessageBox::Ok}, Answer::Ok},
        {Buttons::OkCancel, QMessageBox::Ok, {QMessageBox::Ok, QMessageBox::Cancel}, Answer::Ok},
        {Buttons::OkCancel, QMessageBox::Cancel, {QMessageBox::Ok, QMessageBox::Cancel}, Answer::Cancel},
        {Buttons::OkCancel, QMessageBox::NoButton, {QMessageBox::Ok, QMessageBox::Cancel}, Answer::Cancel},
        {Buttons::YesNo, QMessageBox::Yes, {QMessageBox::Yes, QMessageBox::No}, Answer::Yes},
        {Buttons::YesNo, QMessageBox::No, {QMessageBox::Yes, QMessageBox::No}, Answer::No},
        {Buttons::YesNo, QMessageBox::NoButton, {QMessageBox::Yes, QMessageBox::No}, Answer::No},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const BoxCase& c = cases[i];
        QString title, text;
        QList<QMessageBox::StandardButton> shown;
        bool plain = false, no_icon = false, parented = false, button_icons = false;
        ModalAnswerer answerer([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            // A modal widget that is no message box is closed without anything being recorded.
            if (!box) {
                modal->close();
                return;
            }
            title = box->windowTitle();
            text = box->text();
            plain = box->textFormat() == Qt::PlainText;
            no_icon = box->icon() == QMessageBox::NoIcon;
            parented = box->parentWidget() == &window;
            for (QAbstractButton* button : box->buttons()) {
                shown.append(box->standardButton(button));
                button_icons = button_icons || !button->icon().isNull();
            }
            // Escape answers as the table says: Ok for a box with Ok alone, Cancel for Ok and
            // Cancel, No for Yes and No.
            if (c.press == QMessageBox::NoButton)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->button(c.press)->click();
        });
        // The markup in title and text must come back as written, since the box is to show plain
        // text; the index in the title tells one case's box from the next.
        const Answer answer = boxes.ask("Title <i>" + std::to_string(i) + "</i>", "Text <b>bold</b>", c.buttons);
        EXPECT_EQ(answer, c.answer) << i;
        EXPECT_EQ(title, QString("Title <i>%1</i>").arg(i)) << i;
        EXPECT_EQ(text, "Text <b>bold</b>") << i;
        EXPECT_TRUE(plain) << i;
        EXPECT_TRUE(no_icon) << i;
        EXPECT_FALSE(button_icons) << i;
        EXPECT_TRUE(parented) << i;
        // Both lists are sorted so that the buttons compare as a set, whatever order the box lays
        // them out in.
        std::sort(shown.begin(), shown.end());
        QList<QMessageBox::StandardButton> expected = c.shown;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(shown, expected) << i;
    }
}

TEST(QtMessageBoxes, LongLinesAreShownWholeNotWrapped)
{
    QWidget window;
    window.show();
    QtMessageBoxes boxes(&window);
    const QString line = "nimbrel n,DIRECTORY,SEARCHPATTERN,DIGITS,ADD AFTER CHAR,COUNT l|r,REMOVE OLD y|n,NUMBER";
    // Three copies of a long line: unwrapped, the label is three line spacings high, and any
    // wrapping would add lines.
    const std::string text = (line + "\n" + line + "\n" + line).toStdString();
    int label_height = -1, line_spacing = 0;
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        for (QLabel* label : box->findChildren<QLabel*>())
            if (label->text().contains("DIRECTORY")) {
                // A negative height for the width means the label's height does not depend on its
                // width, and the size hint then gives it.
                label_height = label->heightForWidth(label->width());
                if (label_height < 0)
                    label_height = label->sizeHint().height();
                line_spacing = label->fontMetrics().lineSpacing();
            }
        box->button(QMessageBox::Ok)->click();
    });
    boxes.ask("Usage", text, Buttons::Ok);
    ASSERT_GT(line_spacing, 0);
    // Fewer than four line spacings admits the three lines but no wrapped fourth; line_spacing
    // above zero first proves that the label with the text was found.
    EXPECT_LT(label_height, 4 * line_spacing);
}

} // namespace
} // namespace nimbrel::test
