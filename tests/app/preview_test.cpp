// The preview of new names: opened from the Extra menu beside the main window, following
// the fields, the pattern, the page and the directory, with its marks, notes and count.
#include "media_files.h"
#include "window_fixture.h"

#include "gui/readable_text.h"

#include "platform/errors.h"

#include "gui/plan_table.h"
#include "app/plan_worker.h"
#include "app/preview_window.h"

#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <sys/time.h>
#include <thread>
#include <tuple>

namespace nimbrel::test {
namespace {

struct Row {
    std::string old_name;
    std::string new_name;
    std::string note;
    bool operator==(const Row& other) const
    {
        return std::tie(old_name, new_name, note) == std::tie(other.old_name, other.new_name, other.note);
    }
    bool operator<(const Row& other) const
    {
        return std::tie(old_name, new_name, note) < std::tie(other.old_name, other.new_name, other.note);
    }
};

std::ostream& operator<<(std::ostream& out, const Row& row)
{
    return out << "{" << row.old_name << " | " << row.new_name << " | " << row.note << "}";
}

class PreviewTest : public WindowTest {
protected:
    // The main window, its preview opened through the menu, and the first plan shown.
    PreviewWindow& open_preview()
    {
        MainWindow& w = start();
        w.control_as<QAction>(control::preview_item)->trigger();
        PreviewWindow* preview = program->preview_window();
        EXPECT_NE(preview, nullptr);
        wait_for_plan(*preview);
        return *preview;
    }

    // The preview of a folder holding a.txt, with "a" to exchange for "b".
    PreviewWindow& preview_of_a_to_b()
    {
        dir.write("work/a.txt", "a");
        PreviewWindow& preview = open_preview();
        controls().set_text(control::exchange_text, "a");
        controls().set_text(control::exchange_with, "b");
        wait_for_plan(preview);
        EXPECT_EQ(rows(preview), (std::vector<Row>{{"a.txt", "b.txt", ""}}));
        return preview;
    }

    static void wait_for_plan(PreviewWindow& preview)
    {
        QTRY_VERIFY_WITH_TIMEOUT(preview.up_to_date(), 5000);
    }

    // The table's rows as the view shows them, sorted (the run takes names in the
    // directory's order).
    static std::vector<Row> rows(const PreviewWindow& preview)
    {
        std::vector<Row> result = rows_in_order(preview);
        std::sort(result.begin(), result.end());
        return result;
    }

    static std::vector<Row> rows_in_order(const PreviewWindow& preview)
    {
        const QAbstractItemModel* model = preview.table()->model();
        std::vector<Row> result;
        for (int row = 0; row < model->rowCount(); ++row) {
            const auto text = [&](int column) { return model->index(row, column).data().toString().toStdString(); };
            result.push_back({text(0), text(1), text(2)});
        }
        return result;
    }

    // The foreground of the row of `old_name`; invalid where the view's own is used.
    static QColor colour_of(const PreviewWindow& preview, const std::string& old_name)
    {
        const QAbstractItemModel* model = preview.table()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row, 0).data().toString().toStdString() == old_name)
                return model->index(row, 0).data(Qt::ForegroundRole).value<QColor>();
        ADD_FAILURE() << "no row for " << old_name;
        return {};
    }

    static std::string count_line(const PreviewWindow& preview) { return preview.count_line()->text().toStdString(); }

    void type_into(MainWindow& w, std::string_view field, const QString& text)
    {
        QLineEdit* edit = w.edit(field);
        edit->selectAll();
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(edit, text);
    }
};

TEST_F(PreviewTest, OpensFromTheExtraMenuBesideTheMainWindowWithoutBlockingIt)
{
    dir.write("work/IMG_1.jpg", "1");
    dir.write("work/notes.txt", "n");
    MainWindow& w = start();
    QMenu* extra = w.control_as<QMenu>(control::extra_menu);
    ASSERT_NE(extra, nullptr);
    const QList<QAction*> items = extra->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0]->objectName().toStdString(), control::undo_item);
    EXPECT_EQ(items[1]->objectName().toStdString(), control::convert_item);
    EXPECT_EQ(items[2]->objectName().toStdString(), control::preview_item);
    EXPECT_EQ(items[2]->iconText(), "Preview new names");  // the words, without the letter's mark
    EXPECT_EQ(items[3]->objectName().toStdString(), control::history_item);
    EXPECT_EQ(program->preview_window(), nullptr);

    items[2]->trigger();
    PreviewWindow* preview = program->preview_window();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_TRUE(preview->isWindow());
    EXPECT_FALSE(preview->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(preview->windowTitle(), "Preview new names");
    const QAbstractItemModel* model = preview->table()->model();
    ASSERT_EQ(model->columnCount(), 3);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "Old name");
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "New name");
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), "Note");
    EXPECT_TRUE(preview->table()->uniformRowHeights());
    // Within the screen, and not over the main window where the screen has room beside it.
    const QRect screen = w.screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(QRect(preview->pos(), preview->size()))) << screen.width() << "x" << screen.height();

    // The page in front is Exchange, with nothing to exchange yet.
    wait_for_plan(*preview);
    const std::string stop = "not reached: There is nothing to exchange: enter the characters to exchange first !";
    EXPECT_EQ(rows(*preview), (std::vector<Row>{{"IMG_1.jpg", "", stop}, {"notes.txt", "", stop}}));
    EXPECT_EQ(count_line(*preview), "0 to rename, 0 will fail, 2 not reached\n"
                                    "There is nothing to exchange: enter the characters to exchange first !");

    // A second choice of the item brings the same window back.
    preview->hide();
    items[2]->trigger();
    EXPECT_EQ(program->preview_window(), preview);
    EXPECT_TRUE(preview->isVisible());
}

TEST_F(PreviewTest, PlacedToTheRightWhereTheScreenAllowsOtherwiseWhereItFits)
{
    const QRect screen(0, 0, 1920, 1080);
    const QSize frame(560, 560);
    struct Case {
        QRect main;
        QPoint expected;
    };
    // The pages begin 384 pixels into the main window.
    const std::vector<Case> cases = {
        {{100, 100, 740, 560}, {848, 100}},    // room on the right
        {{1100, 200, 740, 560}, {532, 200}},   // none on the right, room on the left
        {{500, 100, 1000, 560}, {316, 100}},   // room on neither side: over the lists, the pages in sight
        {{100, 700, 740, 560}, {848, 520}},    // low on the screen: kept within its bottom
        {{100, -50, 740, 560}, {848, 0}},      // above the screen's top
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreviewWindow::place_beside(c.main, c.main.left() + 384, frame, screen), c.expected)
            << c.main.x() << "," << c.main.y();
    // A 1280-pixel screen with the main window centred: the preview ends where the pages begin.
    EXPECT_EQ(PreviewWindow::place_beside({272, 224, 740, 560}, 272 + 384, frame, QRect(0, 0, 1280, 1024)),
              QPoint(272 + 384 - 8 - 560, 224));
    // A screen narrower than the window: at its left edge.
    EXPECT_EQ(PreviewWindow::place_beside({0, 0, 300, 300}, 100, frame, QRect(0, 0, 500, 800)), QPoint(0, 0));
}

TEST(PreviewPlace, NarrowerBesideTheMainWindowRatherThanOverIt)
{
    // 1600 pixels, the main window centred: 422 beside it on either side.
    const QRect main{430, 200, 740, 560};
    const QRect screen(0, 0, 1600, 900);
    EXPECT_EQ(PreviewWindow::width_beside(main, 560, screen), 422);
    const QSize narrowed(422, 560);
    EXPECT_EQ(PreviewWindow::place_beside(main, main.left() + 384, narrowed, screen), QPoint(main.right() + 1 + 8, 200));
    // Room enough: as wanted; too little for a table: as wanted too (then over the lists).
    EXPECT_EQ(PreviewWindow::width_beside(main, 560, QRect(0, 0, 1920, 1080)), 560);
    EXPECT_EQ(PreviewWindow::width_beside({272, 224, 740, 560}, 560, QRect(0, 0, 1280, 1024)), 560);
}

TEST_F(PreviewTest, NameColumnsShowTheWholeNamesUntilTheUserSetsAWidth)
{
    dir.write("work/IMG_1.jpg", "1");
    dir.write("work/IMG_2.jpg", "2");
    PreviewWindow& preview = open_preview();
    const QFontMetrics metrics(preview.table()->font());
    const auto column_width = [&](int column) { return preview.table()->header()->sectionSize(column); };
    const std::string long_text = "a holiday by the lake with the whole family and the dog";
    controls().set_text(control::exchange_text, "IMG");
    controls().set_text(control::exchange_with, long_text);
    wait_for_plan(preview);
    const QString longest = QString::fromStdString(long_text + "_1.jpg");
    EXPECT_GE(column_width(PlanTable::NewName), metrics.horizontalAdvance(longest));
    EXPECT_LT(column_width(PlanTable::OldName), metrics.horizontalAdvance(longest));
    // Its text is shown whole, not elided.
    const QModelIndex cell = preview.table()->model()->index(0, PlanTable::NewName);
    EXPECT_GE(preview.table()->visualRect(cell).width(), metrics.horizontalAdvance(cell.data().toString()));

    // A width the user set stays through the next plans.
    preview.table()->header()->resizeSection(PlanTable::NewName, 120);
    controls().set_text(control::exchange_with, long_text + " again");
    wait_for_plan(preview);
    EXPECT_EQ(column_width(PlanTable::NewName), 120);
}

TEST_F(PreviewTest, FollowsFieldChangesThePatternThePageAndTheDirectory)
{
    dir.write("work/IMG_1.jpg", "1");
    dir.write("work/IMG_2.jpg", "2");
    dir.write("work/notes.txt", "n");
    dir.make_dir("work/other");
    dir.write("work/other/x.txt", "x");
    PreviewWindow& preview = open_preview();
    MainWindow& w = program->window();

    // Typed: the plan waits for the pause, then follows.
    type_into(w, control::exchange_text, "IMG");
    EXPECT_FALSE(preview.up_to_date());
    type_into(w, control::exchange_with, "Holiday");
    wait_for_plan(preview);
    EXPECT_EQ(rows(preview), (std::vector<Row>{{"IMG_1.jpg", "Holiday_1.jpg", ""},
                                               {"IMG_2.jpg", "Holiday_2.jpg", ""},
                                               {"notes.txt", "notes.txt", "unchanged"}}));
    EXPECT_EQ(count_line(preview), "2 to rename, 0 will fail, 1 unchanged");

    controls().set_text(control::search_pattern, "*.jpg");
    wait_for_plan(preview);
    EXPECT_EQ(rows(preview), (std::vector<Row>{{"IMG_1.jpg", "Holiday_1.jpg", ""}, {"IMG_2.jpg", "Holiday_2.jpg", ""}}));

    // The Number page, in the order numbering takes the names; then its check box.
    w.pages()->setCurrentIndex(page_index(Operation::Number));
    wait_for_plan(preview);
    EXPECT_EQ(rows_in_order(preview), (std::vector<Row>{{"IMG_1.jpg", "01IMG_1.jpg", ""}, {"IMG_2.jpg", "02IMG_2.jpg", ""}}));
    controls().set_text(control::number_position, "4");
    controls().set_checked(control::number_replace_old, true);
    wait_for_plan(preview);
    EXPECT_EQ(rows_in_order(preview), (std::vector<Row>{{"IMG_1.jpg", "IMG_01.jpg", ""}, {"IMG_2.jpg", "IMG_02.jpg", ""}}));
    controls().set_item_index(control::number_counting, 1);  // from the right: 4 characters of "IMG_1" stay behind
    wait_for_plan(preview);
    EXPECT_EQ(rows_in_order(preview), (std::vector<Row>{{"IMG_1.jpg", "IM01G_1.jpg", ""}, {"IMG_2.jpg", "IM02G_2.jpg", ""}}));

    // Another directory.
    controls().set_text(control::search_pattern, "*.*");
    controls().set_directory(dir / "work/other");
    wait_for_plan(preview);
    EXPECT_EQ(rows(preview), (std::vector<Row>{{"x.txt", "01x.txt", ""}}));  // a stem too short: in front
}

TEST_F(PreviewTest, FollowsTheFilesAfterARenameProcess)
{
    PreviewWindow& preview = preview_of_a_to_b();
    MainWindow& w = program->window();

    w.control_as<QPushButton>(control::go_exchange)->click();
    ASSERT_EQ(dir.names("work"), std::vector<std::string>{"b.txt"});
    wait_for_plan(preview);
    EXPECT_EQ(rows(preview), (std::vector<Row>{{"b.txt", "b.txt", "unchanged"}}));
}

TEST_F(PreviewTest, FollowsFilesAnotherProgramAddedOnceThePatternChanges)
{
    PreviewWindow& preview = preview_of_a_to_b();

    // The file list reads the changed directory again when the pattern changes; the
    // preview plans on that reading too.
    QTest::qWait(30);  // past the tick within which the file list cannot see a change
    dir.write("work/ca.txt", "c");
    controls().set_text(control::search_pattern, "*.txt");
    wait_for_plan(preview);
    EXPECT_EQ(rows(preview), (std::vector<Row>{{"a.txt", "b.txt", ""}, {"ca.txt", "cb.txt", ""}}));
}

TEST_F(PreviewTest, FollowsFilesThatComeAndGoWithoutAFieldChanging)
{
    PreviewWindow& preview = preview_of_a_to_b();

    // Another program adds a file, then removes one: the plan follows, no field touched.
    dir.write("work/ca.txt", "c");
    QTRY_COMPARE_WITH_TIMEOUT(rows(preview), (std::vector<Row>{{"a.txt", "b.txt", ""}, {"ca.txt", "cb.txt", ""}}), 5000);
    ASSERT_TRUE(std::filesystem::remove(dir / "work/a.txt"));
    QTRY_COMPARE_WITH_TIMEOUT(rows(preview), (std::vector<Row>{{"ca.txt", "cb.txt", ""}}), 5000);
    EXPECT_EQ(count_line(preview), "1 to rename, 0 will fail");

    // Another directory is watched instead of the first.
    dir.make_dir("work/other");
    controls().set_directory(dir / "work/other");
    wait_for_plan(preview);
    EXPECT_EQ(rows(preview), std::vector<Row>{});
    dir.write("work/other/xa.txt", "x");
    QTRY_COMPARE_WITH_TIMEOUT(rows(preview), (std::vector<Row>{{"xa.txt", "xb.txt", ""}}), 5000);
}

TEST_F(PreviewTest, F5ReadsTheDirectoryAgainAndEscapeClosesThePreview)
{
    PreviewWindow& preview = preview_of_a_to_b();

    // F5 plans at once on the directory read again: once that plan is shown it holds the
    // new file, whether or not the watch has told of it yet.
    dir.write("work/ca.txt", "c");
    QTest::keyClick(preview.table(), Qt::Key_F5);
    EXPECT_FALSE(preview.up_to_date());
    wait_for_plan(preview);
    EXPECT_EQ(rows(preview), (std::vector<Row>{{"a.txt", "b.txt", ""}, {"ca.txt", "cb.txt", ""}}));

    QTest::keyClick(preview.table(), Qt::Key_Escape);
    EXPECT_FALSE(preview.isVisible());
    EXPECT_TRUE(program->window().isVisible());
}

TEST_F(PreviewTest, ColumnsSortByAClickOnTheirTitle)
{
    for (const char* name : {"ma.txt", "ab.txt", "q.txt", "ya.txt", "c.txt"})
        dir.write(std::string("work/") + name, "x");
    PreviewWindow& preview = open_preview();
    controls().set_text(control::exchange_text, "a");
    controls().set_text(control::exchange_with, "z");
    wait_for_plan(preview);
    const std::vector<Row> run_order = rows_in_order(preview);
    ASSERT_EQ(rows(preview), (std::vector<Row>{{"ab.txt", "zb.txt", ""},
                                               {"c.txt", "c.txt", "unchanged"},
                                               {"ma.txt", "mz.txt", ""},
                                               {"q.txt", "q.txt", "unchanged"},
                                               {"ya.txt", "yz.txt", ""}}));

    QHeaderView* header = preview.table()->header();
    const auto click = [&](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    };
    const auto column_of = [](const std::vector<Row>& rows, int column) {
        std::vector<std::string> texts;
        for (const Row& row : rows)
            texts.push_back(column == 0 ? row.old_name : column == 1 ? row.new_name : row.note);
        return texts;
    };
    for (int column : {0, 1, 2}) {
        std::vector<std::string> expected = column_of(run_order, column);
        std::sort(expected.begin(), expected.end());
        click(column);
        EXPECT_EQ(column_of(rows_in_order(preview), column), expected) << "column " << column;
        std::reverse(expected.begin(), expected.end());
        click(column);
        EXPECT_EQ(column_of(rows_in_order(preview), column), expected) << "column " << column << " down";
        // A third click: the run's order again.
        click(column);
        EXPECT_EQ(rows_in_order(preview), run_order) << "column " << column;
    }

    // Sorted, the table stays sorted through a new plan.
    click(1);
    controls().set_text(control::exchange_with, "b");
    wait_for_plan(preview);
    EXPECT_EQ(column_of(rows_in_order(preview), 1),
              (std::vector<std::string>{"bb.txt", "c.txt", "mb.txt", "q.txt", "yb.txt"}));
}

TEST_F(PreviewTest, MarksNamesThatFailInRedWithTheirReasonAndGreysTheOthers)
{
    dir.write("work/a.txt", "a");
    dir.write("work/b.txt", "b");
    dir.write("work/xyz.txt", "c");
    PreviewWindow& preview = open_preview();
    MainWindow& w = program->window();
    const QColor failure = preview.rows()->failure_colour();
    const QColor muted = preview.rows()->muted_colour();

    // A name that is taken.
    controls().set_text(control::exchange_text, "a");
    controls().set_text(control::exchange_with, "b");
    wait_for_plan(preview);
    EXPECT_EQ(rows(preview), (std::vector<Row>{{"a.txt", "b.txt", "already exists"},
                                               {"b.txt", "b.txt", "unchanged"},
                                               {"xyz.txt", "xyz.txt", "unchanged"}}));
    EXPECT_EQ(colour_of(preview, "a.txt"), failure);
    EXPECT_EQ(colour_of(preview, "b.txt"), muted);
    EXPECT_EQ(count_line(preview), "0 to rename, 1 will fail, 2 unchanged");

    // Delete with a start outside the stem of two names.
    w.pages()->setCurrentIndex(page_index(Operation::Delete));
    controls().set_text(control::delete_position, "2");
    wait_for_plan(preview);
    const std::string outside = "the starting point is not within the name";
    EXPECT_EQ(rows(preview), (std::vector<Row>{{"a.txt", "", outside}, {"b.txt", "", outside}, {"xyz.txt", "xz.txt", ""}}));
    EXPECT_EQ(colour_of(preview, "a.txt"), failure);
    EXPECT_EQ(colour_of(preview, "b.txt"), failure);
    EXPECT_FALSE(colour_of(preview, "xyz.txt").isValid());  // the view's own text colour
    EXPECT_EQ(count_line(preview), "1 to rename, 2 will fail");

    // A field that holds no number: the names are not reached, and the count says why.
    ASSERT_THROW(controls().set_text(control::delete_count, ""), ConversionError);
    controls().set_text(control::delete_position, "1");
    wait_for_plan(preview);
    const std::string not_reached = "not reached: '' is not a valid integer value";
    EXPECT_EQ(rows(preview),
              (std::vector<Row>{{"a.txt", "", not_reached}, {"b.txt", "", not_reached}, {"xyz.txt", "", not_reached}}));
    EXPECT_EQ(colour_of(preview, "xyz.txt"), muted);
    EXPECT_EQ(count_line(preview), "0 to rename, 0 will fail, 3 not reached\n'' is not a valid integer value");
}

// The Template page: one row per file, a file of a swap or a cycle included, and in the
// note where its new name's values came from and the way it takes.
TEST_F(PreviewTest, TemplateRowsSayWhereValuesCameFromAndWhichFileGoesThroughATemporaryName)
{
    const std::string swap_temporary = ".nimbrel-swap-1";
    const auto photos_with_and_without_dates = [](const TestDir& dir, const std::string& folder) {
        write_photo(dir / (folder + "/IMG_1.jpg"), PhotoKind::Jpeg,
                    {{"Exif.Photo.DateTimeOriginal", "2021:03:04 05:06:07"},
                     {"Exif.Photo.DateTimeDigitized", "2023:01:01 00:00:00"}});
        write_photo(dir / (folder + "/IMG_2.jpg"), PhotoKind::Jpeg, {{"Exif.Photo.DateTimeDigitized", "2022:08:09 10:11:12"}});
        write_photo(dir / (folder + "/IMG_3.jpg"), PhotoKind::Jpeg, {});
        // Mid-year: the same year in every time zone.
        const timeval mid_2020[2] = {{1592222400, 0}, {1592222400, 0}};
        ASSERT_EQ(utimes((dir / (folder + "/IMG_3.jpg")).c_str(), mid_2020), 0);
    };
    const struct Case {
        const char* what;
        std::function<void(const TestDir&, const std::string&)> make;
        const char* template_text;
        std::vector<Row> rows;
        const char* count;
    } cases[] = {
        {"two photos whose dates swap their names",
         [](const TestDir& dir, const std::string& folder) {
             write_photo(dir / (folder + "/2026-07-01.jpg"), PhotoKind::Jpeg,
                         {{"Exif.Photo.DateTimeOriginal", "2026:07:02 10:00:00"}});
             write_photo(dir / (folder + "/2026-07-02.jpg"), PhotoKind::Jpeg,
                         {{"Exif.Photo.DateTimeOriginal", "2026:07:01 10:00:00"}});
         },
         "{taken:%Y-%m-%d}.{ext}",
         {{"2026-07-01.jpg", "2026-07-02.jpg",
           "a swap, through the temporary name " + swap_temporary + "; date taken: EXIF DateTimeOriginal"},
          {"2026-07-02.jpg", "2026-07-01.jpg", "date taken: EXIF DateTimeOriginal"}},
         "2 to rename, 0 will fail"},
        {"a cycle of three names",
         [](const TestDir& dir, const std::string& folder) {
             for (const char* name : {"c1.txt", "c2.txt", "c3.txt"})
                 dir.write(folder + "/" + name, name);
         },
         "{name|s/^c1$/c_2/|s/^c2$/c_3/|s/^c3$/c_1/|s/_//}.{ext}",
         {{"c1.txt", "c2.txt", "a cycle of 3 files, through the temporary name " + swap_temporary},
          {"c2.txt", "c3.txt", ""},
          {"c3.txt", "c1.txt", ""}},
         "3 to rename, 0 will fail"},
        {"photos by the date taken, else the modification time", photos_with_and_without_dates,
         "{taken:%Y|modified:%Y}_{name}.{ext}",
         {{"IMG_1.jpg", "2021_IMG_1.jpg", "date taken: EXIF DateTimeOriginal"},
          {"IMG_2.jpg", "2022_IMG_2.jpg", "date taken: EXIF CreateDate"},
          {"IMG_3.jpg", "2020_IMG_3.jpg", "modification time (no date taken)"}},
         "3 to rename, 0 will fail"},
        {"a photo without a date and no other choice", photos_with_and_without_dates, "{taken:%Y}_{name}.{ext}",
         {{"IMG_1.jpg", "2021_IMG_1.jpg", "date taken: EXIF DateTimeOriginal"},
          {"IMG_2.jpg", "2022_IMG_2.jpg", "date taken: EXIF CreateDate"},
          {"IMG_3.jpg", "", "IMG_3.jpg has no date taken"}},
         "2 to rename, 1 will fail"},
        {"songs by their tags, the running number for a missing track",
         [](const TestDir& dir, const std::string& folder) {
             write_audio(dir / (folder + "/song.flac"), AudioKind::Flac,
                         {{"ARTIST", "Nina Simone"}, {"TITLE", "Sinnerman"}, {"TRACKNUMBER", "3"}});
             write_audio(dir / (folder + "/song.mp3"), AudioKind::Mp3, {{"ARTIST", "Nina Simone"}, {"TITLE", "Sinnerman"}});
         },
         "{artist} - {track:2|n:2} {title}.{ext}",
         {{"song.flac", "Nina Simone - 03 Sinnerman.flac", "tags: artist, title, track number"},
          {"song.mp3", "Nina Simone - 02 Sinnerman.mp3", "tags: artist, title; number (no track number)"}},
         "2 to rename, 0 will fail"},
    };

    PreviewWindow& preview = open_preview();
    MainWindow& w = program->window();
    w.pages()->setCurrentIndex(page_index(Operation::Template));
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = "work/case" + std::to_string(++number);
        dir.make_dir(folder);
        c.make(dir, folder);
        controls().set_directory(dir / folder);
        controls().set_text(control::template_text, c.template_text);
        wait_for_plan(preview);
        EXPECT_EQ(rows(preview), c.rows);
        EXPECT_EQ(count_line(preview), c.count);
        for (const Row& row : c.rows) {
            if (row.new_name.empty())
                EXPECT_EQ(colour_of(preview, row.old_name), preview.rows()->failure_colour()) << row.old_name;
            else
                EXPECT_FALSE(colour_of(preview, row.old_name).isValid()) << row.old_name;
        }
    }
}

TEST_F(PreviewTest, MarksStayReadableOnLightAndDarkPalettes)
{
    dir.write("work/a.txt", "a");
    PreviewWindow& preview = open_preview();
    QPalette light;
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::Text, Qt::black);
    QPalette dark;
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    for (const QPalette& palette : {light, dark, light}) {
        preview.setPalette(palette);
        const QColor base = preview.table()->palette().color(QPalette::Base);
        const QColor failure = preview.rows()->failure_colour();
        EXPECT_GE(contrast_ratio(failure, base), 4.5)
            << failure.name().toStdString() << " on " << base.name().toStdString();
        EXPECT_GT(failure.red(), failure.green() + 100) << "red";
        const QColor muted = preview.rows()->muted_colour();
        EXPECT_GE(contrast_ratio(muted, base), 3.0)
            << muted.name().toStdString() << " on " << base.name().toStdString();
        EXPECT_LT(contrast_ratio(muted, base), contrast_ratio(palette.color(QPalette::Text), base)) << "greyed";
    }
}

// The worker alone: the latest request wins, the directory is read again only when its
// files may have changed, and nothing arrives once the worker is gone.
TEST(PlanWorker, PlansTheLatestRequestAndReadsTheDirectoryAgainOnlyForNewFiles)
{
    TestDir dir;
    for (int i = 0; i < 300; ++i)
        dir.write("IMG_" + std::to_string(i) + ".jpg");
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<PlanWorker::Result> results;
    const auto latest = [&](std::uint64_t id) {
        std::unique_lock<std::mutex> lock(mutex);
        EXPECT_TRUE(arrived.wait_for(lock, std::chrono::seconds(10),
                                     [&] { return !results.empty() && results.back().id == id; }))
            << "plan " << id;
        return results.empty() ? nullptr : results.back().plan;
    };
    const auto request = [&](std::uint64_t id, const std::string& with, std::uint64_t generation) {
        PlanWorker::Request r;
        r.id = id;
        r.operation = Operation::Exchange;
        r.fields.texts[std::string(control::exchange_text)] = "IMG";
        r.fields.texts[std::string(control::exchange_with)] = with;
        r.directory = dir.path();
        r.files_generation = generation;
        return r;
    };
    std::size_t delivered = 0;
    {
        PlanWorker worker([&](PlanWorker::Result result) {
            const std::lock_guard<std::mutex> lock(mutex);
            results.push_back(std::move(result));
            arrived.notify_all();
        });
        for (std::uint64_t id = 1; id <= 50; ++id)
            worker.request(request(id, "x" + std::to_string(id), 1));
        const auto plan = latest(50);
        ASSERT_NE(plan, nullptr);
        ASSERT_EQ(plan->entries.size(), 300u);
        for (const PlanEntry& entry : plan->entries)
            EXPECT_EQ(entry.new_name.substr(0, 3), "x50") << entry.new_name;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            for (std::size_t i = 1; i < results.size(); ++i)
                EXPECT_LT(results[i - 1].id, results[i].id);
        }

        dir.write("IMG_new.jpg");
        worker.request(request(51, "y", 1));
        EXPECT_EQ(latest(51)->entries.size(), 300u);  // the directory as read before
        worker.request(request(52, "y", 2));
        EXPECT_EQ(latest(52)->entries.size(), 301u);  // read again

        worker.request(request(53, "z", 2));
        const std::lock_guard<std::mutex> lock(mutex);
        delivered = results.size();
    }
    std::size_t when_gone = 0;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        when_gone = results.size();
    }
    // The worker is gone: at most the plan it had in hand arrived before, nothing after.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::lock_guard<std::mutex> lock(mutex);
    EXPECT_LE(results.size(), delivered + 1);
    EXPECT_EQ(results.size(), when_gone);
}

} // namespace
} // namespace nimbrel::test

namespace nimbrel::test {
namespace {

// The Template page's order box: on the page beside what was there, each control where it
// stood; the preview lists its rows in the order chosen and names it above the table.
TEST_F(PreviewTest, TheTemplatePagesOrderBoxOrdersThePreviewAndIsNamedAboveIt)
{
    for (const char* name : {"IMG_10.txt", "IMG_2.txt", "IMG_9.txt"})
        dir.write(std::string("work/") + name, name);
    PreviewWindow& preview = open_preview();
    MainWindow& w = program->window();
    w.pages()->setCurrentIndex(page_index(Operation::Template));
    controls().set_text(control::template_text, "{n}_{name}{.ext}");
    wait_for_plan(preview);
    EXPECT_EQ(rows_in_order(preview), (std::vector<Row>{{"IMG_10.txt", "1_IMG_10.txt", ""},
                                                        {"IMG_2.txt", "2_IMG_2.txt", ""},
                                                        {"IMG_9.txt", "3_IMG_9.txt", ""}}));
    EXPECT_TRUE(preview.order_line()->isVisible());
    EXPECT_EQ(preview.order_line()->text().toStdString(), "{n} and {c} count the files by name");

    auto* box = w.control_as<QComboBox>(control::template_order);
    ASSERT_EQ(box->count(), kFileOrderItems);
    // Nothing of the page under it, and all of it on the page.
    QWidget* page = box->parentWidget();
    EXPECT_TRUE(page->rect().contains(box->geometry()));
    for (QWidget* other : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (other != box && other->isVisible()) {
            EXPECT_FALSE(other->geometry().intersects(box->geometry())) << other->objectName().toStdString();
        }
    }

    box->setCurrentIndex(file_order_item({FileOrderKey::Natural, true}));
    wait_for_plan(preview);
    EXPECT_EQ(rows_in_order(preview), (std::vector<Row>{{"IMG_10.txt", "1_IMG_10.txt", ""},
                                                        {"IMG_9.txt", "2_IMG_9.txt", ""},
                                                        {"IMG_2.txt", "3_IMG_2.txt", ""}}));
    EXPECT_EQ(preview.order_line()->text().toStdString(), "{n} and {c} count the files by name, 10 before 2");
    EXPECT_EQ(box->currentText().toStdString(), "by name, 10 before 2");

    // Another page numbers nothing: no order named.
    w.pages()->setCurrentIndex(page_index(Operation::Exchange));
    wait_for_plan(preview);
    EXPECT_FALSE(preview.order_line()->isVisible());
}

// A new name typed into the preview: checked as any, kept while the fields plan what they
// planned, dropped once they plan another name, and what "Go !" renames with.
TEST_F(PreviewTest, ANameTypedInThePreviewHoldsWhileItsPlannedNameStaysAndGoRenamesWithIt)
{
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        dir.write(std::string("work/") + name, name);
    PreviewWindow& preview = open_preview();
    MainWindow& w = program->window();
    w.pages()->setCurrentIndex(page_index(Operation::Template));
    controls().set_text(control::template_text, "{name}_x{.ext}");
    wait_for_plan(preview);
    QAbstractItemModel* model = preview.table()->model();
    const auto type_into = [&](const std::string& old_name, const std::string& typed) {
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row, 0).data().toString().toStdString() == old_name) {
                const QModelIndex cell = model->index(row, PlanTable::NewName);
                ASSERT_TRUE(model->flags(cell) & Qt::ItemIsEditable);
                ASSERT_TRUE(model->setData(cell, QString::fromStdString(typed)));
                wait_for_plan(preview);
                return;
            }
        ADD_FAILURE() << "no row for " << old_name;
    };

    type_into("a.txt", "mine.txt");
    // A typed name that would move the file to another folder: a failure with its reason,
    // in red, and no new name.
    type_into("c.txt", "sub/c.txt");
    EXPECT_EQ(rows(preview), (std::vector<Row>{{"a.txt", "mine.txt", "typed by hand"},
                                               {"b.txt", "b_x.txt", ""},
                                               {"c.txt", "", "a file cannot have that name"}}));
    EXPECT_EQ(colour_of(preview, "c.txt"), preview.rows()->failure_colour());

    // Planned again with the same planned names: the typed ones stay.
    controls().set_checked(control::template_companions, false);
    controls().set_text(control::search_pattern, "*.txt");
    wait_for_plan(preview);
    EXPECT_EQ(rows(preview)[0], (Row{"a.txt", "mine.txt", "typed by hand"}));

    // The fields plan another name for a.txt: the typed one goes, also once they plan the
    // first again.
    controls().set_text(control::template_text, "{name}_y{.ext}");
    wait_for_plan(preview);
    EXPECT_EQ(rows(preview)[0], (Row{"a.txt", "a_y.txt", ""}));
    controls().set_text(control::template_text, "{name}_x{.ext}");
    wait_for_plan(preview);
    EXPECT_EQ(rows(preview)[0], (Row{"a.txt", "a_x.txt", ""}));

    type_into("b.txt", "yours.txt");
    type_into("c.txt", "c.txt");
    w.control_as<QPushButton>(control::go_template)->click();
    EXPECT_EQ(dir.names("work"), (std::vector<std::string>{"a_x.txt", "c.txt", "yours.txt"}));
    EXPECT_EQ(dir.read("work/yours.txt"), "b.txt");
    // The names typed were those of the files before the run.
    EXPECT_TRUE(controls().names_by_hand().empty());
}

} // namespace
} // namespace nimbrel::test
