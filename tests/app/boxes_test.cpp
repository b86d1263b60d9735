// Real modal boxes of the window: the About dialog and the close question, answered by
// a polling timer as a user would answer them.
#include "modal_answerer.h"
#include "window_fixture.h"

#include "app/about_dialog.h"
#include "platform/version.h"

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

TEST_F(WindowTest, AboutDialogOpensModallyCentredWithItsButtonFocusedAndBackToWorkClosesIt)
{
    MainWindow& w = start();
    w.move(0, 0);  // centred on the screen, not over the window
    AboutDialog* about = &program->about_dialog();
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
            focused = about->focusWidget() == about->back_button;
            const QRect screen = about->screen()->availableGeometry();
            centred = (about->frameGeometry().center() - screen.center()).manhattanLength() <= 2;
            QTest::mouseClick(about->back_button, Qt::LeftButton);
        });
        w.control_as<QAction>(control::about_item)->trigger();
        EXPECT_TRUE(modal) << round;
        EXPECT_EQ(title, "About Brasquil's Nimbrel") << round;
        EXPECT_EQ(line, "I hope this little tool makes your life a bit easier.") << round;
        // The version the build gives the program, and the licence of LICENSE.
        EXPECT_EQ(licence.toStdString(),
                  "Nimbrel " + std::string(kVersion) + ", free software under the GNU General Public License, version 3 "
                  "or later.") << round;
        EXPECT_EQ(about->back_button->text(), "Back to work !");
        EXPECT_EQ(about->back_button->size(), QSize(121, 25));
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
    MainWindow& w = program.window();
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
    EXPECT_EQ(text, "This will also delete all undo-files. Do you wish to proceed ?\n"
                    "The history (Extra > History) keeps the last rename processes, and nimbrel --undo can still "
                    "undo them.");
    EXPECT_TRUE(parented);
    EXPECT_TRUE(w.isVisible());
}

} // namespace
} // namespace nimbrel::test
