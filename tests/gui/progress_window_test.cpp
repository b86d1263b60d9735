// The progress window of a long run.
#include "gui/progress_window.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QWidget>
#include <gtest/gtest.h>

namespace nimbrel::test {
namespace {

TEST(WindowProgress, ShowsOnlyAfterItsDelay)
{
    QWidget window;
    // The thousand counts all come before the delay of 60000 has passed, so no window shows, while
    // the override cursor is already the busy one.
    WindowProgress slow(&window, "Renaming %1 of %2 files", 60000);
    for (std::size_t i = 0; i < 1000; ++i)
        ASSERT_TRUE(slow.keep_going(i, 1000));
    EXPECT_FALSE(slow.shown());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
}

TEST(WindowProgress, ABarBesideTheCountAndTheReadingStageBeforeTheRenames)
{
    QWidget window;
    // A delay of 0 shows the window at the first count; the fourth argument is the text used while
    // the stage is Reading.
    WindowProgress progress(&window, "Renaming %1 of %2 files", 0, "Reading %1 of %2 files");
    progress.stage(Stage::Reading);
    ASSERT_TRUE(progress.keep_going(12345, 100000));
    ASSERT_TRUE(progress.shown());
    auto* dialog = window.findChild<QDialog*>("progress");
    ASSERT_NE(dialog, nullptr);
    auto* count = dialog->findChild<QLabel*>("count");
    auto* bar = dialog->findChild<QProgressBar*>("bar");
    ASSERT_NE(count, nullptr);
    ASSERT_NE(bar, nullptr);
    struct Told {
        Stage stage;
        std::size_t done, total;
        const char* text;
    };
    // Each new stage is shown at its first count, whatever the clock says.
    const Told cases[] = {
        {Stage::Reading, 12345, 100000, "Reading 12 345 of 100 000 files"},
        {Stage::Working, 0, 100000, "Renaming 0 of 100 000 files"},
        {Stage::Reading, 7, 9, "Reading 7 of 9 files"},
        {Stage::Working, 3, 3, "Renaming 3 of 3 files"},
    };
    // The first case is the count already given above, so it is only checked, not given again.
    bool first = true;
    for (const Told& told : cases) {
        if (!first) {
            progress.stage(told.stage);
            ASSERT_TRUE(progress.keep_going(told.done, told.total));
        }
        first = false;
        // Counts are grouped by thousands with a space: 12345 of 100000 reads "12 345 of 100 000".
        EXPECT_EQ(count->text().toStdString(), told.text);
        EXPECT_EQ(bar->maximum(), static_cast<int>(told.total));
        EXPECT_EQ(bar->value(), static_cast<int>(told.done));
    }
    // Counts beyond an int fill the bar in proportion.
    progress.stage(Stage::Working);
    // 2^40 does not fit an int, so the bar cannot hold the counts as they are; only value over
    // maximum is checked, 0.5 within 0.001.
    const std::size_t huge = std::size_t{1} << 40;
    ASSERT_TRUE(progress.keep_going(huge / 2, huge));
    EXPECT_NEAR(static_cast<double>(bar->value()) / bar->maximum(), 0.5, 0.001);
    // After finished, shown() must be false.
    progress.finished();
    EXPECT_FALSE(progress.shown());
}

TEST(WindowProgress, WithoutAReadingTextTheCountKeepsItsWords)
{
    QWidget window;
    WindowProgress progress(&window, "Renaming back %1 of %2 files", 0);
    progress.stage(Stage::Reading);
    ASSERT_TRUE(progress.keep_going(1, 2));
    // findChild searches recursively, so the label is found from the window through the dialog.
    auto* count = window.findChild<QLabel*>("count");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->text().toStdString(), "Renaming back 1 of 2 files");
}

} // namespace
} // namespace nimbrel::test
