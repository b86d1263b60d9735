// The progress window of a long run.
#include "gui/progress_window.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>
#include <gtest/gtest.h>

namespace nimbrel::test {
namespace {

TEST(WindowProgress, ShowsOnlyAfterItsDelay)
{
    QWidget window;
    WindowProgress slow(&window, "Renaming %1 of %2 files", 60000);
    for (std::size_t i = 0; i < 1000; ++i)
        ASSERT_TRUE(slow.keep_going(i, 1000));
    EXPECT_FALSE(slow.shown());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
}

} // namespace
} // namespace nimbrel::test
