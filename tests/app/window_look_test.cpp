// The main window as the user sees it: caption, size, places, tab order, colours, and
// every caption, label and number shown whole.
#include "window_fixture.h"

#include "gui/radio_group.h"
#include "gui/spin_button.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace nimbrel::test {
namespace {

// Opens the window and checks its caption, its client size, that it can be maximised and
// minimised, that it sits centred on the screen, and the captions of its tabs.
TEST_F(WindowTest, WindowHasItsCaptionOpensAtItsFirstClientSizeCentredAndCanBeMaximised)
{
    MainWindow& w = start();
    // Waits until the window is shown, so that its frame and geometry are final before they are
    // measured.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.windowTitle(), "Brasquil's Nimbrel 1.2");
    // The size is read from the central widget, so the title bar and frame of the platform do not
    // count.
    EXPECT_EQ(w.centralWidget()->size(), QSize(736, 522));
    EXPECT_EQ(w.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    EXPECT_TRUE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    const QRect screen = w.screen()->availableGeometry();
    // The centres may differ by up to two pixels in x and y together. For example, one pixel of
    // rounding in each direction gives a distance of 2, which still passes.
    EXPECT_LE((w.frameGeometry().center() - screen.center()).manhattanLength(), 2);
    // With no separate display name, Qt does not append a second application name to the caption
    // checked above.
    EXPECT_TRUE(QApplication::applicationDisplayName().isEmpty() ||
                QApplication::applicationDisplayName() == QApplication::applicationName());

    QTabWidget* pages = w.pages();
    // The window has one tab for each operation, so the tab count follows the list of operations.
    ASSERT_EQ(pages->count(), static_cast<int>(operations().size()));
    EXPECT_EQ(pages->tabText(0), "Delete Characters");
    EXPECT_EQ(pages->tabText(1), "Add Characters");
    EXPECT_EQ(pages->tabText(2), "Number");
    EXPECT_EQ(pages->tabText(3), "Exchange Characters");
    // The fourth page, Exchange Characters, is in front at the start.
    EXPECT_EQ(pages->currentIndex(), 3);
}

TEST_F(WindowTest, ControlsStandAtTheirPlaces)
{
    // Each rectangle is relative to the control's parent. Controls on the pages are measured in
    // page coordinates, so the four go buttons can share the same rectangle on different pages.
    const std::vector<std::pair<std::string_view, QRect>> places = {
        {control::drive_box, {8, 8, 177, 19}},          {control::search_pattern, {248, 8, 121, 21}},
        {control::directory_list, {8, 32, 721, 193}},     {control::file_list, {8, 232, 361, 273}},
        {control::delete_position, {8, 32, 25, 21}},   {control::delete_position_spin, {33, 32, 15, 21}},
        {control::delete_count, {184, 32, 25, 21}},   {control::delete_count_spin, {209, 32, 15, 21}},
        {control::delete_counting, {8, 72, 105, 65}}, {control::delete_direction, {184, 72, 145, 65}},
        {control::go_delete, {232, 176, 89, 33}},      {control::add_text, {8, 44, 121, 21}},
        {control::add_position, {8, 100, 25, 21}},     {control::add_position_spin, {33, 100, 15, 21}},
        {control::add_counting, {8, 144, 113, 65}},       {control::go_add, {232, 176, 89, 33}},
        {control::number_digits, {16, 32, 33, 21}},    {control::number_digits_spin, {49, 32, 15, 21}},
        {control::number_position, {16, 100, 25, 21}}, {control::number_position_spin, {41, 100, 15, 21}},
        {control::number_counting, {16, 144, 113, 65}},   {control::number_replace_old, {192, 32, 121, 17}},
        {control::number_start, {192, 88, 33, 21}},    {control::number_start_spin, {225, 88, 15, 21}},
        {control::go_number, {232, 176, 89, 33}},      {control::exchange_text, {8, 32, 113, 21}},
        {control::exchange_with, {8, 96, 113, 21}},    {control::go_exchange, {232, 176, 89, 33}},
    };
    MainWindow& w = start();
    for (const auto& [name, place] : places)
        EXPECT_EQ(w.control_as<QWidget>(name)->geometry(), place) << name;
    // Labels are checked only by their top-left corner, because their size follows their text.
    const std::vector<std::pair<std::string_view, QPoint>> labels = {
        {control::pattern_label, {192, 10}},          {control::delete_start_label, {8, 12}},
        {control::delete_count_label, {185, 12}},     {control::delete_notice_first, {8, 176}},
        {control::delete_notice_second, {8, 192}},    {control::add_text_label, {8, 24}},
        {control::add_position_label, {8, 80}},       {control::add_notice_first, {160, 104}},
        {control::add_notice_second, {160, 120}},     {control::number_digits_label, {16, 8}},
        {control::number_digits_example, {72, 36}},   {control::number_position_label, {16, 80}},
        {control::number_start_label, {192, 68}},     {control::number_notice_first, {160, 136}},
        {control::number_notice_second, {160, 152}},  {control::exchange_text_label, {8, 8}},
        {control::exchange_with_label, {8, 72}},      {control::exchange_notice_first, {160, 104}},
        {control::exchange_notice_second, {160, 120}}};
    for (const auto& [name, place] : labels)
        EXPECT_EQ(w.control_as<QWidget>(name)->pos(), place) << name;
    // The page control ends inside the client area, so its right edge stays visible.
    const QRect pages = w.pages()->geometry();
    // The page control starts at the same height as the file list and has the same height, 273.
    EXPECT_EQ(pages.topLeft(), QPoint(384, 232));
    EXPECT_EQ(pages.height(), 273);
    // The client area is 736 wide, so its last column is 735. Here 384 + 352 - 1 = 735 exactly.
    EXPECT_LE(pages.right(), 735);
}

TEST_F(WindowTest, NoticesAreRedOnThreePagesAndGreenOnExchange)
{
    MainWindow& w = start();
    // Each notice's colour is read from its palette's WindowText role.
    for (std::string_view name :
         {control::delete_notice_first, control::delete_notice_second, control::add_notice_first,
          control::add_notice_second, control::number_notice_first, control::number_notice_second})
        EXPECT_EQ(w.control_as<QLabel>(name)->palette().color(QPalette::WindowText), QColor(255, 0, 0)) << name;
    for (std::string_view name : {control::exchange_notice_first, control::exchange_notice_second})
        EXPECT_EQ(w.control_as<QLabel>(name)->palette().color(QPalette::WindowText), QColor(0, 128, 0)) << name;
    // The notice texts are compared character for character, exactly as the user sees them.
    EXPECT_EQ(w.control_as<QLabel>(control::delete_notice_second)->text(), "the filename extension (.jpg, .bmp ...) !");
    EXPECT_EQ(w.control_as<QLabel>(control::delete_notice_first)->text(), "This function does't change or count");
    EXPECT_EQ(w.control_as<QLabel>(control::add_text_label)->text(), "Charakters to add:");
}

TEST_F(WindowTest, TabOrderFollowsTheWindowThenEachPage)
{
    MainWindow& w = start();
    const std::vector<std::string_view> names = {
        control::drive_box, control::directory_list, control::search_pattern, control::file_list, control::pages,
        control::delete_position, control::delete_position_spin, control::delete_count, control::delete_count_spin,
        control::delete_counting, control::delete_direction, control::go_delete,
        control::add_text, control::add_position, control::add_position_spin, control::add_counting, control::go_add,
        control::number_digits, control::number_digits_spin, control::number_position, control::number_position_spin, control::number_counting,
        control::number_replace_old, control::go_number, control::number_start, control::number_start_spin,
        control::exchange_text, control::exchange_with, control::go_exchange};
    // Copies the names into strings so they compare directly with the names collected from the
    // chain.
    const std::vector<std::string> order(names.begin(), names.end());
    std::vector<std::string> chain;
    QWidget* first = w.control_as<QWidget>(control::drive_box);
    QWidget* widget = first;
    // Walks the focus chain once around, starting and ending at the drive box.
    do {
        // Widgets that Tab cannot reach, such as labels and containers, are stepped over.
        if (!(widget->focusPolicy() & Qt::TabFocus)) {
            widget = widget->nextInFocusChain();
            continue;
        }
        std::string name = widget->objectName().toStdString();
        // A radio button counts under its group's name, so the group is one stop in the order.
        if (qobject_cast<QRadioButton*>(widget))
            name = widget->parentWidget()->objectName().toStdString();
        // Only listed names are kept, and repeats in a row collapse. The three buttons of one
        // group give one entry, but a name that comes back later is added a second time and breaks
        // the comparison.
        if (std::find(order.begin(), order.end(), name) != order.end() && (chain.empty() || chain.back() != name))
            chain.push_back(name);
        widget = widget->nextInFocusChain();
    } while (widget != first);
    // Every listed control must appear exactly once and in exactly this order.
    EXPECT_EQ(chain, order);
}

// Every text stands whole in its place on every page.
TEST_F(WindowTest, NoCaptionLabelRadioItemOrNumberIsClipped)
{
    MainWindow& w = start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTabWidget* pages = w.pages();

    QTabBar* tabs = pages->tabBar();
    for (int i = 0; i < tabs->count(); ++i) {
        // Each tab must end inside the page control's width.
        EXPECT_LE(tabs->tabRect(i).right(), pages->width() - 1) << i;
        // Each tab needs at least 8 pixels beyond its text. For example, a caption 100 pixels wide
        // needs a tab at least 108 wide.
        EXPECT_GE(tabs->tabRect(i).width(), tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)) + 8) << i;
    }

    for (int index = 0; index < pages->count(); ++index) {
        // Brings each page in front in turn, so that its children are laid out before they are
        // measured.
        pages->setCurrentIndex(index);
        QWidget* page = pages->widget(index);
        for (QLabel* label : page->findChildren<QLabel*>()) {
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->objectName().toStdString();
            EXPECT_TRUE(page->rect().contains(label->geometry())) << label->objectName().toStdString();
            // Each label is compared with the page's own widgets, so a label overlapping a field
            // fails with both names.
            for (QWidget* other : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
                if (other == label)
                    continue;
                EXPECT_FALSE(label->geometry().intersects(other->geometry()))
                    << label->objectName().toStdString() << " / " << other->objectName().toStdString();
            }
        }
        for (RadioGroup* group : page->findChildren<RadioGroup*>()) {
            // The option is filled as for painting the group box, so the style returns the title
            // rectangle it would really draw.
            QStyleOptionGroupBox option;
            option.initFrom(group);
            option.rect = group->rect();
            option.text = group->title();
            option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
            option.textAlignment = group->alignment();
            const QRect title =
                group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
            EXPECT_GE(title.width(), group->fontMetrics().horizontalAdvance(group->title()))
                << group->objectName().toStdString();
            EXPECT_TRUE(group->rect().contains(title)) << group->objectName().toStdString();
            // Each radio item must get at least its size hint and stay inside the group's frame.
            for (int i = 0; i < group->count(); ++i) {
                QRadioButton* item = group->item(i);
                EXPECT_GE(item->width(), item->sizeHint().width()) << item->text().toStdString();
                EXPECT_GE(item->height(), item->sizeHint().height()) << item->text().toStdString();
                EXPECT_TRUE(group->contentsRect().contains(item->geometry())) << item->text().toStdString();
            }
        }
        for (QCheckBox* box : page->findChildren<QCheckBox*>())
            EXPECT_GE(box->width(), box->sizeHint().width()) << box->text().toStdString();

        // The widest number each field takes shows without scrolling.
        for (SpinButton* spin : page->findChildren<SpinButton*>()) {
            // The number field belongs to the spin button and is the widget that shows the value.
            QLineEdit* field = spin->buddy();
            // The widest value is the maximum written out. For example, a maximum of 999 becomes
            // "999".
            const QString widest = QString::number(spin->maximum());
            field->setText(widest);
            field->setCursorPosition(widest.size());
            // Repaints the field before reading the cursor rectangle, so that any scrolling is
            // already applied.
            field->repaint();
            const int end = field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
            field->setCursorPosition(0);
            field->repaint();
            const int begin = field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
            // The cursor is read at the end and then at the start of the text. If the text fits,
            // the distance between them equals the text width. If it overflows, the field scrolls
            // between the two readings and the distance comes out smaller.
            EXPECT_EQ(end - begin, field->fontMetrics().horizontalAdvance(widest)) << spin->objectName().toStdString();
        }
    }
    const auto* pattern_label = w.control_as<QLabel>(control::pattern_label);
    // The pattern label must end before the search field begins, so the two do not overlap.
    EXPECT_LT(pattern_label->geometry().right(), w.edit(control::search_pattern)->x());
}

} // namespace
} // namespace nimbrel::test
