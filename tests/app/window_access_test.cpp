// The main window for users of the keyboard and of screen readers: every control named,
// the spin buttons read and stepped as spin boxes, Return on a Go button, the focus always
// visible, the drive box deaf to a passing wheel, and a window larger than the screen
// still within reach.
#include "window_fixture.h"

#include "gui/drive_box.h"
#include "gui/radio_group.h"
#include "gui/spin_button.h"
#include "gui/window_placement.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTabBar>
#include <QTest>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>
#include <set>

namespace nimbrel::test {
namespace {

QAccessibleInterface* accessible(QObject* object)
{
    // Records a failure naming the object when Qt has no accessible interface for it, yet still
    // returns the null so callers can check it.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
    EXPECT_NE(face, nullptr) << object->objectName().toStdString();
    return face;
}

std::string read(QObject* object, QAccessible::Text kind = QAccessible::Name)
{
    QAccessibleInterface* face = accessible(object);
    // A missing interface gives a marker text, so a comparison against a real name fails rather
    // than crashing.
    return face ? face->text(kind).toStdString() : std::string("<no interface>");
}

// The name a screen reader speaks. On Linux Qt gives a combo box its current item as name
// and names it through the label that stands for it.
std::string spoken_name(QObject* object)
{
    QAccessibleInterface* face = accessible(object);
    if (!face)
        return "<no interface>";
    if (face->role() == QAccessible::ComboBox) {
        const auto labels = face->relations(QAccessible::Label);
        // The name comes from the first object related as label; a combo box with no label gives
        // "<no label>", which matches no expected name.
        return labels.isEmpty() ? std::string("<no label>") : labels.first().first->text(QAccessible::Name).toStdString();
    }
    return face->text(QAccessible::Name).toStdString();
}

struct NameCase {
    std::string_view control;
    const char* name;
    QAccessible::Role role;
};

TEST_F(WindowTest, ScreenReadersFindEveryControlByItsLabelOrItsOwnName)
{
    // Each spin button is expected to speak the same name as the field it steps, and each radio
    // group its group title.
    const std::vector<NameCase> cases = {
        {control::drive_box, "Volume", QAccessible::ComboBox},
        {control::directory_list, "Directory", QAccessible::List},
        {control::file_list, "Files matching the pattern", QAccessible::List},
        {control::search_pattern, "Filepattern:", QAccessible::EditableText},
        {control::delete_position, "Start with character number:", QAccessible::EditableText},
        {control::delete_position_spin, "Start with character number:", QAccessible::SpinBox},
        {control::delete_count, "Number of characters to remove:", QAccessible::EditableText},
        {control::delete_count_spin, "Number of characters to remove:", QAccessible::SpinBox},
        {control::delete_counting, "Start counting", QAccessible::Grouping},
        {control::delete_direction, "Delete from first character", QAccessible::Grouping},
        {control::add_text, "Charakters to add:", QAccessible::EditableText},
        {control::add_position, "Add after character:", QAccessible::EditableText},
        {control::add_position_spin, "Add after character:", QAccessible::SpinBox},
        {control::add_counting, "Start counting", QAccessible::Grouping},
        {control::number_digits, "Digits", QAccessible::EditableText},
        {control::number_digits_spin, "Digits", QAccessible::SpinBox},
        {control::number_position, "Add after character:", QAccessible::EditableText},
        {control::number_position_spin, "Add after character:", QAccessible::SpinBox},
        {control::number_counting, "Start counting", QAccessible::Grouping},
        {control::number_replace_old, "Remove old numbers", QAccessible::CheckBox},
        {control::number_start, "Number to start with", QAccessible::EditableText},
        {control::number_start_spin, "Number to start with", QAccessible::SpinBox},
        {control::exchange_text, "Exchange:", QAccessible::EditableText},
        {control::exchange_with, "With:", QAccessible::EditableText},
        {control::go_delete, "Go ! Delete Characters", QAccessible::Button},
        {control::go_add, "Go ! Add Characters", QAccessible::Button},
        {control::go_number, "Go ! Number", QAccessible::Button},
        {control::go_exchange, "Go ! Exchange Characters", QAccessible::Button},
    };
    MainWindow& w = start();
    for (const NameCase& c : cases) {
        QObject* control = w.control(c.control);
        ASSERT_NE(control, nullptr) << c.control;
        EXPECT_EQ(spoken_name(control), c.name) << c.control;
        if (QAccessibleInterface* face = accessible(control)) {
            EXPECT_EQ(face->role(), c.role) << c.control;
        }
    }
    // The Go buttons still show "Go !" and tell what the page does to the extension.
    for (std::string_view go : {control::go_delete, control::go_add, control::go_number, control::go_exchange})
        EXPECT_EQ(w.control_as<QPushButton>(go)->text(), "Go !") << go;
    EXPECT_EQ(read(w.control(control::go_delete), QAccessible::Description),
              "This function does't change or count the filename extension (.jpg, .bmp ...) !");
    EXPECT_EQ(read(w.control(control::go_exchange), QAccessible::Description),
              "This function can change the file-name extension (.jpg, .bmp ...) !");

    // Nothing the keyboard can reach in the window is left without a name.
    for (QWidget* widget : w.findChildren<QWidget*>()) {
        // Skipped are widgets the Tab key cannot reach, widgets that pass their focus to a proxy,
        // and widgets in other windows such as popups.
        if (!(widget->focusPolicy() & Qt::TabFocus) || widget->focusProxy() || widget->window() != &w)
            continue;
        EXPECT_FALSE(QString::fromStdString(spoken_name(widget)).trimmed().isEmpty())
            << widget->metaObject()->className() << " " << widget->objectName().toStdString();
    }
    // Each radio button must speak its own visible text.
    for (RadioGroup* group : w.findChildren<RadioGroup*>())
        for (int i = 0; i < group->count(); ++i)
            EXPECT_EQ(read(group->item(i)), group->item(i)->text().toStdString());
}

struct SpinCase {
    std::string_view spin;
    int value;
    int minimum;
    int maximum;
};

TEST_F(WindowTest, SpinButtonsAreSpinBoxesThatReadTheirFieldAndStepItForScreenReaders)
{
    // The value is the one the field holds at start, and minimum and maximum are the spin button's
    // own limits.
    const std::vector<SpinCase> cases = {
        {control::delete_position_spin, 1, 1, 255}, {control::delete_count_spin, 1, 1, 254},
        {control::add_position_spin, 0, 0, 254},    {control::number_digits_spin, 2, 1, 6},
        {control::number_position_spin, 0, 0, 254}, {control::number_start_spin, 1, 1, 32767},
    };
    MainWindow& w = start();
    for (const SpinCase& c : cases) {
        SpinButton* spin = w.spin(c.spin);
        QAccessibleInterface* face = accessible(spin);
        ASSERT_NE(face, nullptr) << c.spin;
        EXPECT_EQ(face->role(), QAccessible::SpinBox) << c.spin;
        EXPECT_EQ(face->text(QAccessible::Value), QString::number(c.value)) << c.spin;
        QAccessibleValueInterface* value = face->valueInterface();
        ASSERT_NE(value, nullptr) << c.spin;
        EXPECT_EQ(value->currentValue().toInt(), c.value) << c.spin;
        EXPECT_EQ(value->minimumValue().toInt(), c.minimum) << c.spin;
        EXPECT_EQ(value->maximumValue().toInt(), c.maximum) << c.spin;
        EXPECT_EQ(value->minimumStepSize().toInt(), 1) << c.spin;

        // Stepping as a screen reader does moves the field as the arrows do.
        QAccessibleActionInterface* actions = face->actionInterface();
        ASSERT_NE(actions, nullptr) << c.spin;
        EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::increaseAction())) << c.spin;
        // One step up must show in the field it steps and in the spin button's own value.
        actions->doAction(QAccessibleActionInterface::increaseAction());
        EXPECT_EQ(spin->buddy()->text(), QString::number(c.value + 1)) << c.spin;
        EXPECT_EQ(face->text(QAccessible::Value), QString::number(c.value + 1)) << c.spin;
        actions->doAction(QAccessibleActionInterface::decreaseAction());
        actions->doAction(QAccessibleActionInterface::decreaseAction());
        // After one step up and two down the value is one below the start, but never below the
        // minimum: a start of 1 with minimum 1 goes 2, 1, 1, which is max(1, 0).
        EXPECT_EQ(spin->buddy()->text(), QString::number(std::max(c.minimum, c.value - 1))) << c.spin;

        // A value set through it stays within the control's limits, and the field's own.
        const int highest = std::min(c.maximum, field(spin->buddy()->objectName().toStdString()).upper);
        // Setting 100 above the maximum must land on that upper bound rather than on the value
        // asked for.
        value->setCurrentValue(c.maximum + 100);
        EXPECT_EQ(value->currentValue().toInt(), highest) << c.spin;
        value->setCurrentValue(c.minimum);
        EXPECT_EQ(spin->buddy()->text(), QString::number(c.minimum)) << c.spin;
    }
}

TEST_F(WindowTest, ReturnAndEnterPressTheFocusedGoButton)
{
    dir.write("work/IMG_1.jpg", "1");
    dir.write("work/IMG_2.jpg", "2");
    MainWindow& w = start();
    w.activateWindow();
    // Key clicks go to the focus widget, so the window must be active before they are sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    auto* go = w.control_as<QPushButton>(control::go_exchange);

    struct KeyCase {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* from;
        const char* to;
        std::vector<std::string> names;
    };
    // The second case renames the names the first produced, so the order of the cases matters.
    const std::vector<KeyCase> cases = {
        {Qt::Key_Return, Qt::NoModifier, "IMG_", "Holiday_", {"Holiday_1.jpg", "Holiday_2.jpg"}},
        {Qt::Key_Enter, Qt::KeypadModifier, "Holiday_", "Trip_", {"Trip_1.jpg", "Trip_2.jpg"}},
    };
    for (const KeyCase& c : cases) {
        boxes.shown.clear();
        controls().set_text(control::exchange_text, c.from);
        controls().set_text(control::exchange_with, c.to);
        // The focus is set each time because the done box shown by the previous run may have moved
        // it.
        go->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(go->hasFocus());
        // Enter comes with the keypad modifier, as the numeric keypad sends it.
        QTest::keyClick(QApplication::focusWidget(), c.key, c.modifiers);
        EXPECT_EQ(dir.names("work"), c.names) << c.to;
        ASSERT_EQ(boxes.shown.size(), 1u) << c.to;
        EXPECT_EQ(boxes.shown[0].text, "I'm done !\n2 files renamed");
    }
}

// A wheel turn as the mouse sends it, over the middle of `widget`.
void turn_wheel(QWidget* widget, int degrees_down)
{
    const QPointF centre = QRectF(widget->rect()).center();
    // The angle delta counts eighths of a degree and a negative y turns toward the user: 15
    // degrees down gives -120, one notch of a common mouse wheel.
    QWheelEvent wheel(centre, widget->mapToGlobal(centre), QPoint(), QPoint(0, -8 * degrees_down), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Marked spontaneous so the box receives it as from the window system and not as an event the
    // program sent itself.
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::sendEvent(widget, &wheel);
}

TEST_F(WindowTest, WheelOverTheDriveBoxSwitchesTheVolumeOnlyWhileTheBoxHasTheFocus)
{
    const std::string volume = dir.make_dir("volume");
    // Two volumes: the root and a directory of the test, so a single step down moves from one to
    // the other.
    drive_roots = {"/", volume};
    MainWindow& w = start();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    DriveBox* box = w.drive_box();
    w.edit(control::search_pattern)->setFocus();

    // With the focus in the search pattern the turn must change neither the directory nor the
    // volume shown, nor pull the focus into the box.
    turn_wheel(box, 15);
    EXPECT_EQ(current_directory(), work);
    EXPECT_EQ(box->shown_root(), "/");
    EXPECT_FALSE(box->hasFocus());
    EXPECT_TRUE(w.edit(control::search_pattern)->hasFocus());

    // Working in the box, the wheel is a choice like the arrow keys.
    box->setFocus(Qt::TabFocusReason);
    turn_wheel(box, 15);
    EXPECT_EQ(current_directory(), volume);
    EXPECT_EQ(box->shown_root(), volume);
    // Switching the volume by wheel raises no message box.
    EXPECT_TRUE(boxes.shown.empty());
}

// The application's style for one test, the earlier one back at its end.
class StyleForTest {
public:
    // The current style's name is kept so the destructor can bring that style back by name.
    explicit StyleForTest(const char* name) : previous_(QApplication::style()->name())
    {
        // QApplication takes ownership of the style it is given.
        QApplication::setStyle(QStyleFactory::create(name));
    }
    ~StyleForTest() { QApplication::setStyle(previous_); }

private:
    QString previous_;
};

// Pixels whose colour changes so that an eye sees it: by at least 48 in some channel.
int visibly_changed_pixels(const QImage& before, const QImage& after)
{
    int changed = 0;
    // Only the area both images share is compared, so a size difference adds no changed pixels.
    for (int y = 0; y < std::min(before.height(), after.height()); ++y)
        for (int x = 0; x < std::min(before.width(), after.width()); ++x) {
            const QColor a = before.pixelColor(x, y);
            const QColor b = after.pixelColor(x, y);
            // A change counts only when some channel moves by 48 or more: a grey of 200 going to
            // 150 in blue counts, going to 160 does not.
            if (std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())}) >= 48)
                ++changed;
        }
    return changed;
}

struct FocusCase {
    std::string_view control;
    Operation page;
    // The resting control takes the focus first, so each case compares the widget without focus
    // against the same widget with it.
    std::string_view resting;  // another control of the page, which holds the focus before
    // The default pattern lets the file list show a.txt; "*.none" checks the file list once it is
    // empty.
    const char* pattern = "*.*";
};

// Each kind of control that takes the focus looks different once it has it, also when a
// click or the program gave it the focus rather than the Tab key.
TEST_F(WindowTest, FocusedControlOfEveryKindShowsItsFocusUnderFusion)
{
    StyleForTest fusion("Fusion");
    dir.write("work/a.txt", "a");
    const std::vector<FocusCase> cases = {
        {control::drive_box, Operation::Delete, control::delete_position},
        {control::directory_list, Operation::Delete, control::delete_position},
        {control::file_list, Operation::Delete, control::delete_position},
        {control::file_list, Operation::Delete, control::delete_position, "*.none"},
        {control::search_pattern, Operation::Delete, control::delete_position},
        {control::pages, Operation::Delete, control::delete_position},
        {control::delete_position_spin, Operation::Delete, control::delete_position},
        {control::delete_counting, Operation::Delete, control::delete_position},
        {control::go_delete, Operation::Delete, control::delete_position},
        {control::number_replace_old, Operation::Number, control::number_start},
    };
    MainWindow& w = start();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    for (const FocusCase& c : cases) {
        QWidget* widget = w.control_as<QWidget>(c.control);
        // A radio group takes the focus through its buttons and a tab widget through its tab bar,
        // so the first button or the bar is measured instead.
        if (auto* group = qobject_cast<RadioGroup*>(widget))
            widget = group->item(0);
        if (auto* pages = qobject_cast<QTabWidget*>(widget))
            widget = pages->tabBar();
        const auto looks = [&] {
            QApplication::processEvents();
            // Pending paints are processed first, and the widget's area is grabbed from the whole
            // window, so a focus mark drawn by a parent over that area also counts.
            return w.grab(QRect(widget->mapTo(&w, QPoint(0, 0)), widget->size())).toImage();
        };
        controls().set_text(control::search_pattern, c.pattern);
        w.pages()->setCurrentIndex(page_index(c.page));
        // MouseFocusReason is used on both sides, so a frame shown only for keyboard focus would
        // not pass.
        w.control_as<QWidget>(c.resting)->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(w.control_as<QWidget>(c.resting)->hasFocus()) << c.control;
        const QImage without = looks();
        widget->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(widget->hasFocus()) << c.control;
        const int changed = visibly_changed_pixels(without, looks());
        // At least 40 pixels must change visibly for the focus to count as shown.
        EXPECT_GE(changed, 40) << c.control << " " << c.pattern;
    }
}

// At QT_SCALE_FACTOR=2 on a 1280x1024 screen the window does not fit at its first size: its
// lists give up room, and every Go button stands in sight. On a screen smaller still it
// scrolls, and every Go button can be brought into sight and pressed.
TEST_F(WindowTest, WindowLargerThanTheScreenShrinksItsListsAndScrollsWhereThatIsNotEnough)
{
    MainWindow& w = start();
    const QSize before = w.size();
    // A 1920x1080 screen holds the window as it is: no resize and no scroll area.
    EXPECT_EQ(fit_on_screen(&w, QRect(0, 0, 1920, 1080)), ScreenFit::AsItIs);
    EXPECT_EQ(w.size(), before);
    EXPECT_EQ(w.findChild<QScrollArea*>(kClientScrollName), nullptr);

    // 640x512 is a 1280x1024 screen at scale factor 2; here the lists give up room and the window
    // fits without a scroll area.
    ASSERT_EQ(fit_on_screen(&w, QRect(0, 0, 640, 512)), ScreenFit::Shrunk);
    QApplication::processEvents();
    EXPECT_LE(w.width(), 640);
    EXPECT_LE(w.height(), 512);
    EXPECT_EQ(w.findChild<QScrollArea*>(kClientScrollName), nullptr);
    // Every page is shown in turn, because each Go button sits on its own page.
    for (const OperationDefinition& operation : operations()) {
        w.pages()->setCurrentIndex(page_index(operation.operation));
        auto* go = w.control_as<QPushButton>(operation.go_button);
        EXPECT_TRUE(w.rect().contains(QRect(go->mapTo(&w, QPoint(0, 0)), go->size()))) << operation.caption;
    }
    w.pages()->setCurrentIndex(page_index(Operation::Exchange));

    // At 480x360 shrinking is not enough, so the central widget becomes the scroll area and the
    // menu bar stays outside it.
    ASSERT_EQ(fit_on_screen(&w, QRect(0, 0, 480, 360)), ScreenFit::Scrolled);
    auto* scroll = qobject_cast<QScrollArea*>(w.centralWidget());
    ASSERT_NE(scroll, nullptr);
    QApplication::processEvents();
    EXPECT_LE(w.width(), 480);
    EXPECT_LE(w.height(), 360);
    EXPECT_TRUE(w.menuBar()->isVisible());
    dir.write("work/IMG_1.jpg", "1");
    // The directory controls are refreshed so the file list sees the file written after start.
    controls().refresh_directory_controls();
    controls().set_text(control::exchange_text, "IMG");
    controls().set_text(control::exchange_with, "Photo");
    auto* go = w.control_as<QPushButton>(control::go_exchange);
    // Scrolling brings the button into the viewport, and the click must still do the exchange from
    // there.
    scroll->ensureWidgetVisible(go);
    const QRect shown(go->mapTo(scroll->viewport(), QPoint(0, 0)), go->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown)) << "the Go button cannot be brought into sight";
    go->click();
    EXPECT_EQ(dir.names("work"), std::vector<std::string>{"Photo_1.jpg"});
    // The controls are found by name as before.
    EXPECT_EQ(controls().text(control::exchange_with), "Photo");
}

} // namespace
} // namespace nimbrel::test
