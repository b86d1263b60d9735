// Long runs in the window: the progress window with its Stop, what a stopped run leaves
// behind, and the done box's counts.
#include "window_fixture.h"

#include "engine/messages.h"
#include "gui/progress_window.h"
#include "undo/undo_commands.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <string>
#include <vector>

namespace nimbrel::test {
namespace {

// Twenty thousand files make the run long enough for the watcher to see the progress window twice
// before the loop ends; the expected texts give this count grouped as "20 000".
constexpr int kFiles = 20000;

// The offset of 100000 gives every number six digits, so the names run from IMG_100000.JPG to
// IMG_119999.JPG, all of one length and all starting with "IMG". SetUp writes each name as its
// file's content, which the undo check later reads back as the old name.
std::string name_of(int i) { return "IMG_" + std::to_string(100000 + i) + ".JPG"; }

class LongRun : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Every LongRun test starts with no progress delay; the tests that must run to the end
        // without a stop raise it to 500 before starting.
        progress_delay_ms = 0;
        for (int i = 0; i < kFiles; ++i)
            dir.write("work/" + name_of(i), name_of(i));
    }

    int renamed_now() const
    {
        const std::vector<std::string> names = dir.names("work");
        // rfind with a start position of 0 only looks for the prefix at the front, so this counts
        // the files in work that already carry the exchanged "Pic_" name.
        return static_cast<int>(std::count_if(names.begin(), names.end(),
                                              [](const std::string& name) { return name.rfind("Pic_", 0) == 0; }));
    }

    // Stops the run from the progress window the second time it is seen (its Stop button,
    // or Escape where `by_escape`), and notes how many files had their new names then, and
    // what the window said.
    void stop_on_second_look(bool by_escape = false)
    {
        // With an interval of 0 the timer fires on each turn of the event loop, which during a run
        // happens whenever the run lets the window process events.
        watcher_.setInterval(0);
        QObject::connect(&watcher_, &QTimer::timeout, [this, by_escape] {
            auto* progress = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // Turns on which no modal dialog is up, or some other one is, neither act nor count as
            // a look.
            if (!progress || progress->objectName() != kProgressWindowName)
                return;
            // The first sighting is passed over and only the second acts; looks_ is never reset,
            // so one fixture stops at most one run this way.
            if (++looks_ < 2)
                return;
            // Stopped before the click or key press, so that events processed meanwhile cannot
            // fire this handler a second time.
            watcher_.stop();
            shown_text = progress->findChild<QLabel*>()->text().toStdString();
            // Counted just before the stop, so the test can bound how many renames the loop made
            // after it.
            renamed_at_stop = renamed_now();
            if (by_escape)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            else
                progress->findChild<QPushButton*>(kStopButtonName)->click();
        });
        watcher_.start();
    }

    std::string shown_text;
    // Stays -1 when the handler never acted, which the tests catch with ASSERT_GE(renamed_at_stop,
    // 0).
    int renamed_at_stop = -1;

private:
    QTimer watcher_;
    int looks_ = 0;
};

TEST_F(LongRun, StopEndsTheRunAfterTheFileInHandAndTheUndoGivesEveryNameBack)
{
    MainWindow& w = start();
    controls().set_text(control::exchange_text, "IMG");
    controls().set_text(control::exchange_with, "Pic");
    stop_on_second_look();
    bool progress_under_the_box = true;
    // Called as the done box appears; it records whether any progress dialog of the window is
    // still visible at that moment.
    boxes.on_show = [&](const ScriptedMessageBoxes::Shown&) {
        const auto dialogs = w.findChildren<QDialog*>(kProgressWindowName);
        progress_under_the_box = std::any_of(dialogs.begin(), dialogs.end(), [](QDialog* d) { return d->isVisible(); });
    };
    // The checks below run once click() has returned, after the run, its stop and the done box.
    w.control_as<QPushButton>(control::go_exchange)->click();

    ASSERT_GE(renamed_at_stop, 0) << "the progress window never showed";
    EXPECT_FALSE(progress_under_the_box) << "the done box must stand alone";
    EXPECT_EQ(shown_text.rfind("Renaming ", 0), 0u) << shown_text;
    // The window gives the total grouped with a space, as "20 000".
    EXPECT_NE(shown_text.find(" of 20 000 files"), std::string::npos) << shown_text;
    // The loop ends at once: at most the file in hand is renamed after Stop.
    const int renamed = renamed_now();
    EXPECT_GE(renamed, renamed_at_stop);
    EXPECT_LE(renamed, renamed_at_stop + 1);
    EXPECT_LT(renamed, kFiles);
    // The undo file holds exactly the renames made.
    std::vector<std::string> pairs = lines_of_crlf(read_file(w.working_files().undo_file_path));
    // The first line is not a pair and is dropped; the rest alternate old name, new name, so each
    // rename adds two lines.
    pairs.erase(pairs.begin());
    ASSERT_EQ(pairs.size(), 2u * static_cast<std::size_t>(renamed));
    for (std::size_t i = 0; i < pairs.size(); i += 2) {
        // substr(3) drops "IMG": IMG_100042.JPG must have become Pic_100042.JPG, and the renamed
        // file must still hold the content written under its old name.
        EXPECT_EQ(pairs[i + 1], "Pic" + pairs[i].substr(3));
        EXPECT_EQ(dir.read("work/" + pairs[i + 1]), pairs[i]);
    }
    ASSERT_EQ(boxes.shown.size(), 1u);
    // A stop after 1234 renames, for example, expects "stopped after " + grouped(1234) + " of 20
    // 000 files, " + grouped(1234) + " renamed" under the done text.
    EXPECT_EQ(boxes.shown[0].text, std::string(kDoneText) + "\nstopped after " + grouped(renamed) +
                                       " of 20 000 files, " + grouped(renamed) + " renamed");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);  // the progress window is gone
    EXPECT_FALSE(QApplication::overrideCursor());

    // The undo in a fresh start gives every file its name back.
    boxes.on_show = nullptr;  // it looks at the window that is gone now
    // The program is destroyed and started again, so the undo works only from what the stopped run
    // left in the undo file.
    program.reset();
    boxes.shown.clear();
    progress_delay_ms = 500;
    MainWindow& again = start();
    again.control_as<QAction>(control::undo_item)->trigger();
    EXPECT_EQ(renamed_now(), 0);
    EXPECT_EQ(dir.names("work").size(), static_cast<std::size_t>(kFiles));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, std::string(kDoneText) + "\n" + files_phrase(renamed) + " renamed back");
}

TEST_F(LongRun, EscapeOnTheProgressWindowStopsTheRunAsStopDoes)
{
    MainWindow& w = start();
    controls().set_text(control::exchange_text, "IMG");
    controls().set_text(control::exchange_with, "Pic");
    stop_on_second_look(true);
    w.control_as<QPushButton>(control::go_exchange)->click();

    ASSERT_GE(renamed_at_stop, 0) << "the progress window never showed";
    const int renamed = renamed_now();
    EXPECT_GE(renamed, renamed_at_stop);
    EXPECT_LE(renamed, renamed_at_stop + 1);
    EXPECT_LT(renamed, kFiles);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, std::string(kDoneText) + "\nstopped after " + grouped(renamed) +
                                       " of 20 000 files, " + grouped(renamed) + " renamed");
}

TEST_F(LongRun, ATemplateRunShowsItsReadingBeforeItsRenamesWithABarBesideTheCount)
{
    MainWindow& w = start();
    // The template takes each file's modification year, so the run reads the files before it
    // renames any, which the texts collected below must show.
    controls().set_text(control::template_text, "{modified:%Y}-{n:5}");
    // What the progress window says each time the run lets the window repaint.
    std::vector<std::string> texts;
    bool bar_matches = true;
    QTimer watcher;
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* progress = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!progress || progress->objectName() != "progress")
            return;
        const std::string text = progress->findChild<QLabel*>("count")->text().toStdString();
        const QProgressBar* bar = progress->findChild<QProgressBar*>("bar");
        // The bar's maximum must be the file count, and the label must name the bar's current
        // value grouped in the same form as the total.
        bar_matches = bar_matches && bar->maximum() == kFiles &&
                      text.find(grouped(static_cast<std::size_t>(bar->value())) + " of 20 000 files") != std::string::npos;
        // Only a text that differs from the last one is kept, so texts holds the messages in the
        // order they changed.
        if (texts.empty() || texts.back() != text)
            texts.push_back(text);
    });
    watcher.start();
    w.control_as<QPushButton>(control::go_template)->click();
    watcher.stop();

    const std::vector<std::string> names = dir.names("work");
    EXPECT_EQ(names.size(), static_cast<std::size_t>(kFiles));
    EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& name) { return name.rfind("IMG_", 0) == 0; }), 0);
    ASSERT_FALSE(texts.empty()) << "the progress window never showed";
    EXPECT_TRUE(bar_matches) << "the bar does not show the count beside it";
    // Reading first, then renaming, never back.
    const auto renaming = std::find_if(texts.begin(), texts.end(),
                                       [](const std::string& text) { return text.rfind("Renaming ", 0) == 0; });
    ASSERT_NE(renaming, texts.end()) << texts.front();
    // The first "Renaming " text must not be the first text at all, which proves at least one
    // reading message came before it.
    ASSERT_NE(renaming, texts.begin()) << "no reading stage: " << texts.front();
    for (auto text = texts.begin(); text != renaming; ++text)
        EXPECT_EQ(text->rfind("Reading ", 0), 0u) << *text;
    for (auto text = renaming; text != texts.end(); ++text)
        EXPECT_EQ(text->rfind("Renaming ", 0), 0u) << *text;
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text.rfind(kDoneText, 0), 0u) << boxes.shown[0].text;
}

TEST_F(LongRun, StoppedUndoLeavesTheRestForTheNextUndo)
{
    MainWindow& w = start();
    controls().set_text(control::exchange_text, "IMG");
    controls().set_text(control::exchange_with, "Pic");
    // No watcher is set up, so this exchange runs to the end and every file gets its "Pic" name.
    progress_delay_ms = 500;
    w.control_as<QPushButton>(control::go_exchange)->click();
    ASSERT_EQ(renamed_now(), kFiles);

    program.reset();
    boxes.shown.clear();
    progress_delay_ms = 0;
    MainWindow& undoing = start();
    // The stop is set for the undo in the fresh start, which stops that undo partway.
    stop_on_second_look();
    undoing.control_as<QAction>(control::undo_item)->trigger();
    EXPECT_EQ(shown_text.rfind("Renaming back ", 0), 0u) << shown_text;
    const int left = renamed_now();
    // Files still named "Pic_" are the ones the stopped undo did not reach.
    EXPECT_GT(left, 0);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find("stopped before the end, the rest can be undone again"), std::string::npos)
        << boxes.shown[0].text;

    // The undo file keeps the pairs not undone: the next undo starts where this one stopped.
    boxes.shown.clear();
    // The second undo works on the pairs left, and its done text counts only those.
    undoing.control_as<QAction>(control::undo_item)->trigger();
    EXPECT_EQ(renamed_now(), 0);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, std::string(kDoneText) + "\n" + files_phrase(left) + " renamed back");
}

} // namespace
} // namespace nimbrel::test
