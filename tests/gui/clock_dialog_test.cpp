// The camera clocks dialog on its own: rows in and out, a bad row keeping it open with what
// is wrong, as whoever opens it checks the rows.
#include "gui/clock_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace nimbrel::test {
namespace {

QString offset_must_be_signed(const ClockDialog::Row& row)
{
    if (row.model.isEmpty())
        return "names no camera model";
    return row.offset.startsWith('+') || row.offset.startsWith('-') ? QString() : "\"" + row.offset + "\" is no offset";
}

TEST(ClockDialog, RowsComeBackEditedAndABadRowKeepsItOpen)
{
    ClockDialog dialog({{"Canon EOS 80D", "+1:00:00"}, {"Pixel 7", "-0:00:30"}}, offset_must_be_signed);
    auto* table = dialog.findChild<QTableWidget*>("clock_table");
    auto* problem = dialog.findChild<QLabel*>("clock_problem");
    ASSERT_NE(table, nullptr);
    ASSERT_NE(problem, nullptr);
    EXPECT_EQ(table->rowCount(), 2);

    dialog.findChild<QPushButton*>("clock_add")->click();
    ASSERT_EQ(table->rowCount(), 3);
    table->item(2, 0)->setText("  E-M1  ");
    table->item(2, 1)->setText("2:00");
    dialog.show();
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());  // refused: the row is bad
    EXPECT_EQ(problem->text(), "\"2:00\" is no offset");
    EXPECT_FALSE(problem->isHidden());
    EXPECT_EQ(table->currentRow(), 2);

    table->item(2, 1)->setText("+2:00");
    table->setCurrentCell(1, 0);
    dialog.findChild<QPushButton*>("clock_remove")->click();
    dialog.findChild<QPushButton*>("clock_add")->click();  // an empty row is no correction
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const std::vector<ClockDialog::Row> rows = dialog.rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].model, "Canon EOS 80D");
    EXPECT_EQ(rows[1].model, "E-M1");
    EXPECT_EQ(rows[1].offset, "+2:00");
}

} // namespace
} // namespace nimbrel::test
