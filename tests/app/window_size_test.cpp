// A window that grows: at its first size every control stands where it always stood; a
// larger window gives its room to the directory list, the file list and the pages, whose
// own controls keep their places; a small screen takes room from the lists only.
#include "window_fixture.h"

#include "app/window_areas.h"
#include "gui/directory_list.h"
#include "gui/file_list.h"
#include "gui/window_placement.h"

#include <QPushButton>
#include <QTest>
#include <map>

namespace nimbrel::test {
namespace {

TEST(WindowAreas, TheFirstSizeKeepsThePlacesAndEverySizeTilesTheClientArea)
{
    const WindowAreas first = window_areas(first_client_size());
    EXPECT_EQ(first_client_size(), QSize(736, 522));
    EXPECT_EQ(first.directory_list, QRect(8, 32, 721, 193));
    EXPECT_EQ(first.file_list, QRect(8, 232, 361, 273));
    EXPECT_EQ(first.pages, QRect(384, 232, 352, 273));

    const QSize least = smallest_client_size();
    for (const QSize size : {first_client_size(), least, QSize(1100, 750), QSize(1918, 1010), QSize(853, 490),
                             QSize(600, 522), QSize(736, 400), QSize(737, 523), QSize(2560, 1400)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        const WindowAreas areas = window_areas(size);
        // The margins of the first size: 8 to the left, the page control at the right edge,
        // 17 below, the rows 7 and the columns 15 apart.
        EXPECT_EQ(areas.directory_list.topLeft(), QPoint(8, 32));
        EXPECT_EQ(areas.directory_list.right(), size.width() - 8);
        EXPECT_EQ(areas.file_list.top(), areas.directory_list.bottom() + 8);
        EXPECT_EQ(areas.file_list.left(), 8);
        EXPECT_EQ(areas.file_list.bottom(), size.height() - 18);
        EXPECT_EQ(areas.pages.top(), areas.file_list.top());
        EXPECT_EQ(areas.pages.height(), areas.file_list.height());
        EXPECT_EQ(areas.pages.left(), areas.file_list.right() + 16);
        EXPECT_EQ(areas.pages.right(), size.width() - 1);
        // Never less than the first size for a page; the lists at least their least.
        EXPECT_GE(areas.pages.width(), 352);
        EXPECT_GE(areas.pages.height(), 273);
        EXPECT_GE(areas.directory_list.height(), 64);
        EXPECT_GE(areas.file_list.width(), 160);
        // Larger than the first size: every area at least as large as it was.
        if (size.width() >= 736 && size.height() >= 522) {
            EXPECT_GE(areas.directory_list.height(), 193);
            EXPECT_GE(areas.file_list.width(), 361);
            EXPECT_GE(areas.file_list.height(), 273);
        }
    }
    // The least: the lists at their least, and no smaller below it.
    EXPECT_EQ(window_areas(least).directory_list.height(), 64);
    EXPECT_EQ(window_areas(least).file_list.width(), 160);
    EXPECT_EQ(window_areas(QSize(300, 200)).pages, window_areas(least).pages);
}

// Every widget of the pages and the window's top row, by object name, with its geometry.
std::map<std::string, QRect> fixed_places(MainWindow& w)
{
    std::map<std::string, QRect> places;
    for (int i = 0; i < w.pages()->count(); ++i)
        for (QWidget* child : w.pages()->widget(i)->findChildren<QWidget*>())
            if (!child->objectName().isEmpty())
                places[child->objectName().toStdString()] = child->geometry();
    for (std::string_view name : {control::drive_box, control::pattern_label, control::search_pattern})
        places[std::string(name)] = w.control_as<QWidget>(name)->geometry();
    return places;
}

TEST_F(WindowTest, ALargerWindowGivesItsRoomToTheListsAndThePagesWhoseControlsKeepTheirPlaces)
{
    MainWindow& w = start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const std::map<std::string, QRect> at_first = fixed_places(w);
    ASSERT_GT(at_first.size(), 40u);
    const QSize first_window = w.size();

    for (const QSize grown : {QSize(400, 300), QSize(1000, 40), QSize(0, 0)}) {
        SCOPED_TRACE(std::to_string(grown.width()) + "+" + std::to_string(grown.height()));
        w.resize(first_window + grown);
        QApplication::processEvents();
        const QSize client = w.centralWidget()->size();
        EXPECT_EQ(client, first_client_size() + grown);
        const WindowAreas areas = window_areas(client);
        EXPECT_EQ(w.directory_list()->geometry(), areas.directory_list);
        EXPECT_EQ(w.file_list()->geometry(), areas.file_list);
        EXPECT_EQ(w.pages()->geometry(), areas.pages);
        EXPECT_EQ(fixed_places(w), at_first);
        // The page in front fills the larger page control.
        EXPECT_GE(w.pages()->currentWidget()->height(), w.pages()->height() - 40);
    }
}

TEST_F(WindowTest, OnAScreenTooLowTheDirectoryListGivesUpRoomAndNoPageIsCut)
{
    MainWindow& w = start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const std::map<std::string, QRect> at_first = fixed_places(w);
    const int width = w.width();
    // A 1280x800 screen at QT_SCALE_FACTOR=1.5, less a title bar.
    const QRect screen(0, 0, 853, 533 - 20);
    ASSERT_EQ(fit_on_screen(&w, screen), ScreenFit::Shrunk);
    QApplication::processEvents();
    EXPECT_LE(w.height(), screen.height());
    EXPECT_EQ(w.width(), width);
    EXPECT_LT(w.directory_list()->height(), 193);
    EXPECT_EQ(w.pages()->size(), QSize(352, 273));
    EXPECT_EQ(fixed_places(w), at_first);
    for (int i = 0; i < w.pages()->count(); ++i) {
        w.pages()->setCurrentIndex(i);
        QWidget* page = w.pages()->currentWidget();
        for (QWidget* child : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            EXPECT_TRUE(page->rect().contains(child->geometry())) << child->objectName().toStdString();
    }
    // The user may make it small too, down to the lists at their least.
    w.resize(1, 1);
    QApplication::processEvents();
    EXPECT_EQ(w.centralWidget()->size(), smallest_client_size());
}

} // namespace
} // namespace nimbrel::test
