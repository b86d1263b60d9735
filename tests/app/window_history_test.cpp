// Extra > History in the real main window, offscreen: the processes listed newest first, the
// newest undone through the dialog, and "Undo last rename process" after it finds nothing
// left of that process.
#include "modal_answerer.h"
#include "window_fixture.h"

#include "engine/control_names.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <cstdlib>

namespace nimbrel::test {
namespace {

// The user's state folder of one test.
class WindowHistoryTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        const char* old = std::getenv("XDG_STATE_HOME");
        kept_ = old ? old : "";
        setenv("XDG_STATE_HOME", dir.make_dir("state").c_str(), 1);
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        setenv("XDG_STATE_HOME", kept_.c_str(), 1);
    }

    void exchange(MainWindow& w, const std::string& text, const std::string& with)
    {
        controls().set_text(control::exchange_text, text);
        controls().set_text(control::exchange_with, with);
        w.control_as<QPushButton>(control::go_exchange)->click();
    }

private:
    std::string kept_;
};

std::vector<QStringList> table_rows(QWidget* dialog)
{
    auto* table = dialog->findChild<QTableWidget*>("history_table");
    std::vector<QStringList> rows;
    if (!table)
        return rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column)
            cells << table->item(row, column)->text();
        rows.push_back(cells);
    }
    return rows;
}

TEST_F(WindowHistoryTest, HistoryListsNewestFirstAndUndoesTheNewestThroughItsDialog)
{
    dir.write("work/IMG_1.jpg", "1");
    dir.write("work/IMG_2.jpg", "2");
    MainWindow& w = start();
    exchange(w, "IMG_", "A_");
    exchange(w, "A_", "B_");
    ASSERT_EQ(dir.names("work"), (std::vector<std::string>{"B_1.jpg", "B_2.jpg"}));
    boxes.shown.clear();

    std::vector<QStringList> before, after;
    bool empty_shown = true, undo_enabled = false;
    ModalAnswerer answerer([&](QWidget* modal) {
        ASSERT_EQ(modal->objectName(), "history_dialog");
        before = table_rows(modal);
        auto* undo = modal->findChild<QPushButton*>("history_undo");
        ASSERT_NE(undo, nullptr);
        undo->click();
        after = table_rows(modal);
        empty_shown = modal->findChild<QLabel*>("history_empty")->isVisible();
        undo_enabled = undo->isEnabled();
        static_cast<QDialog*>(modal)->reject();
    });
    w.control_as<QAction>(control::history_item)->trigger();

    ASSERT_EQ(before.size(), 2u);
    const QString work = QString::fromStdString(this->work);
    for (const QStringList& row : before) {
        EXPECT_EQ(row.value(1), work);
        EXPECT_EQ(row.value(2), "Exchange Characters");
        EXPECT_EQ(row.value(3), "2 files");
        EXPECT_EQ(row.value(0).size(), 19) << row.value(0).toStdString();  // 2024-06-10 14:03:05
    }
    // Undone through the dialog: the newest process only, and the list follows.
    EXPECT_EQ(dir.names("work"), (std::vector<std::string>{"A_1.jpg", "A_2.jpg"}));
    EXPECT_EQ(after, std::vector<QStringList>(before.begin() + 1, before.end()));
    EXPECT_FALSE(empty_shown);
    EXPECT_TRUE(undo_enabled);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "I'm done !\n2 files renamed back");

    // The working files of that process went with it: the menu's undo has nothing to undo.
    w.control_as<QAction>(control::undo_item)->trigger();
    EXPECT_EQ(dir.names("work"), (std::vector<std::string>{"A_1.jpg", "A_2.jpg"}));
    ASSERT_EQ(boxes.shown.size(), 3u);
    EXPECT_EQ(boxes.shown[1].text.substr(0, 22), "Cannot open undofile !");
}

} // namespace
} // namespace nimbrel::test
