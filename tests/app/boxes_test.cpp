// Real modal boxes: the message boxes of the platform layer and the About dialog,
// answered by a polling timer as a user would answer them.
#include "window_fixture.h"

#include "app/about_dialog.h"
#include "platform/version.h"
#include "platform/widgets/qt_message_boxes.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>

namespace nimbrel::test {
namespace {

// Acts on the next modal widget that appears, once.
class ModalAnswerer {
public:
    explicit ModalAnswerer(std::function<void(QWidget*)> act) : act_(std::move(act))
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                timer_.stop();
                act_(modal);
            }
        });
        timer_.start();
    }

private:
    std::function<void(QWidget*)> act_;
    QTimer timer_;
};

struct BoxCase {
    Buttons buttons;
    QMessageBox::StandardButton press;  // NoButton: Escape
    QList<QMessageBox::StandardButton> shown;
    Answer answer;
};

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
            if (c.press == QMessageBox::NoButton)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->button(c.press)->click();
        });
        const Answer answer = boxes.ask("Title <i>" + std::to_string(i) + "</i>", "Text <b>bold</b>", c.buttons);
        EXPECT_EQ(answer, c.answer) << i;
        EXPECT_EQ(title, QString("Title <i>%1</i>").arg(i)) << i;
        EXPECT_EQ(text, "Text <b>bold</b>") << i;
        EXPECT_TRUE(plain) << i;
        EXPECT_TRUE(no_icon) << i;
        EXPECT_FALSE(button_icons) << i;
        EXPECT_TRUE(parented) << i;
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
    const std::string text = (line + "\n" + line + "\n" + line).toStdString();
    int label_height = -1, line_spacing = 0;
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        for (QLabel* label : box->findChildren<QLabel*>())
            if (label->text().contains("DIRECTORY")) {
                label_height = label->heightForWidth(label->width());
                if (label_height < 0)
                    label_height = label->sizeHint().height();
                line_spacing = label->fontMetrics().lineSpacing();
            }
        box->button(QMessageBox::Ok)->click();
    });
    boxes.ask("Usage", text, Buttons::Ok);
    ASSERT_GT(line_spacing, 0);
    EXPECT_LT(label_height, 4 * line_spacing);
}

TEST_F(WindowTest, AboutDialogOpensModallyCentredWithItsButtonFocusedAndBackToWorkClosesIt)
{
    Thauptfenster& w = start();
    w.move(0, 0);  // centred on the screen, not over the window
    Taboutfenster* about = w.about_dialog();
    ASSERT_NE(about, nullptr);
    EXPECT_FALSE(about->isVisible());

    for (int round = 0; round < 2; ++round) {  // the dialog is kept and shown again
        QString title, line, licence;
        bool focused = false, modal = false, centred = false;
        ModalAnswerer answerer([&](QWidget* widget) {
            modal = widget == about && about->isModal();
            title = about->windowTitle();
            line = about->text_line->text();
            licence = about->licence_line->isVisible() ? about->licence_line->text() : QString();
            focused = about->focusWidget() == about->Button1;
            const QRect screen = about->screen()->availableGeometry();
            centred = (about->frameGeometry().center() - screen.center()).manhattanLength() <= 2;
            QTest::mouseClick(about->Button1, Qt::LeftButton);
        });
        w.control_as<QAction>("AboutNimbrel1")->trigger();
        EXPECT_TRUE(modal) << round;
        EXPECT_EQ(title, "About Brasquil's Nimbrel") << round;
        EXPECT_EQ(line, "I hope this little tool makes your life a bit easier.") << round;
        // The version the build gives the program, and the licence of LICENSE.
        EXPECT_EQ(licence.toStdString(),
                  "Nimbrel " + std::string(kVersion) + ", free software under the GNU General Public License, version 3 "
                  "or later.") << round;
        EXPECT_EQ(about->Button1->text(), "Back to work !");
        EXPECT_EQ(about->Button1->size(), QSize(121, 25));
        EXPECT_TRUE(focused) << round;
        EXPECT_TRUE(centred) << round;
        EXPECT_FALSE(about->isVisible()) << round;
        EXPECT_FALSE(about->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    }
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(WindowTest, CloseQuestionInTheRealBoxKeepsTheWindowOnCancel)
{
    // The window's own boxes: a real question, answered as a user would.
    ProgramHooks hooks;
    hooks.drive_roots = [] { return std::vector<std::string>{"/"}; };
    hooks.end_process = [this](int code) { exit_codes.push_back(code); };
    WindowProgram program("", hooks);
    Thauptfenster& w = program.window();
    w.show();
    QString title, text;
    bool parented = false;
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        parented = box->parentWidget() == &w;
        box->button(QMessageBox::Cancel)->click();
    });
    EXPECT_FALSE(w.close());
    EXPECT_EQ(title, "You have tried to end this application !");
    EXPECT_EQ(text, "This will also delete all undo-files. Do you wish to proceed ?");
    EXPECT_TRUE(parented);
    EXPECT_TRUE(w.isVisible());
}

} // namespace
} // namespace nimbrel::test
