// The main window's edit fields: the limits the number fields keep, whether typed or set
// by the program, the spin buttons, and the text limit of the text fields.
#include "window_fixture.h"

#include "platform/errors.h"
#include "gui/spin_button.h"

#include <QLineEdit>
#include <QLocale>
#include <QTest>

namespace nimbrel::test {
namespace {

// Drives the main window's edit fields in two ways: through the fixture's control interface, as
// the program would, and through simulated keys and mouse clicks, as a user would. It then
// compares what the interface reads back with what the line edits show. Number fields must clamp
// out-of-range values to their limits on either path. Text that is no integer throws
// ConversionError when the program sets it, but shows an error box when typed, and in both cases
// the text stays in the field. Each FieldCase pairs a field name with the text written and the
// text expected back.
struct FieldCase {
    std::string_view field;
    const char* text;
    const char* shown;
};

TEST_F(WindowTest, NumberFieldsBringTheProgramsTextWithinTheirLimits)
{
    // Limits implied by the table: delete_count and delete_position 1..254, add_position and
    // number_position 0..254, number_digits 1..6, number_start 1..32767. In-range text keeps its
    // exact spelling, so "05" stays "05". Out-of-range text is rewritten to the limit: "007" has
    // value 7, above 6, so it becomes "6".
    const std::vector<FieldCase> cases = {
        {control::delete_count, "0", "1"},       {control::delete_count, "300", "254"},     {control::delete_count, "254", "254"},
        {control::delete_position, "255", "254"}, {control::delete_position, "0", "1"},       {control::delete_position, "17", "17"},
        {control::add_position, "-5", "0"},       {control::add_position, "255", "254"},      {control::add_position, "0", "0"},
        {control::number_digits, "9", "6"},       {control::number_digits, "007", "6"},       {control::number_digits, "05", "05"},
        {control::number_digits, "0", "1"},       {control::number_position, "-5", "0"},      {control::number_position, "999", "254"},
        {control::number_start, "0", "1"},        {control::number_start, "40000", "32767"},  {control::number_start, "1000", "1000"},
    };
    // Each test here starts the window before it reads or writes any control.
    start();
    for (const FieldCase& c : cases) {
        controls().set_text(c.field, c.text);
        // The streamed message names the field and the input, so a failing row can be found in the
        // table.
        EXPECT_EQ(controls().text(c.field), c.shown) << c.field << " set to " << c.text;
    }
    // Clamping text set by the program is silent: it opens no box.
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(WindowTest, NumberFieldThatHoldsNoNumberRaisesTheConversionErrorAndKeepsTheText)
{
    start();
    // These fields have minimums of 0 and 1, so the rejection cannot depend on a field's lower
    // limit.
    for (std::string_view field : {control::add_position, control::number_start, control::delete_count}) {
        // The empty string is rejected the same way as a lone minus sign or letters.
        for (const char* text : {"-", "", "abc"}) {
            try {
                controls().set_text(field, text);
                // Reached only if set_text returned normally instead of throwing.
                ADD_FAILURE() << field << " took '" << text << "'";
            } catch (const ConversionError& error) {
                EXPECT_EQ(std::string(error.what()), "'" + std::string(text) + "' is not a valid integer value");
            }
            // The rejected text is left in the field; the previous value is not put back.
            EXPECT_EQ(controls().text(field), text) << field;
        }
    }
    // Set by the program, the error goes back to the program, not into a box.
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(WindowTest, TypingShowsTheConversionErrorAndKeepsTheFieldWithinItsLimits)
{
    MainWindow& w = start();
    QLineEdit* count = w.edit(control::delete_count);
    count->selectAll();
    // keyClicks types one character at a time, so the field holds "3", then "30", then "300". Only
    // the last of these exceeds 254 and gets clamped.
    QTest::keyClicks(count, "300");
    EXPECT_EQ(count->text(), "254");
    // Clamping typed text is silent as well; only text that is no number opens a box.
    EXPECT_TRUE(boxes.shown.empty());

    // Emptying the field shows the error at once; the field stays empty.
    count->selectAll();
    // With all text selected, Backspace empties the field, which is no integer, so the error box
    // appears on that keystroke.
    QTest::keyClick(count, Qt::Key_Backspace);
    EXPECT_EQ(count->text(), "");
    // ASSERT stops the test before shown[0] is indexed if no box was recorded.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, kErrorDisplayTitle);
    EXPECT_EQ(boxes.shown[0].text, "'' is not a valid integer value");
    EXPECT_EQ(boxes.shown[0].buttons, Buttons::Ok);
    // Typing into the emptied field resumes normally; 7 is within 1..254.
    QTest::keyClicks(count, "7");
    EXPECT_EQ(count->text(), "7");

    // A minus sign alone on the way to -5 is no number yet.
    QLineEdit* position = w.edit(control::add_position);
    position->selectAll();
    // The first key leaves "-" in the field and opens the second box. The second key makes "-5",
    // which is below 0 and is clamped to "0" without a third box.
    QTest::keyClicks(position, "-5");
    EXPECT_EQ(position->text(), "0");
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].text, "'-' is not a valid integer value");
}

TEST_F(WindowTest, FieldReadsFollowEveryChangeOfTheText)
{
    MainWindow& w = start();
    // Compares the control interface's read of a field with the QLineEdit's own text, converted to
    // std::string.
    const auto agrees = [&](std::string_view name) { EXPECT_EQ(controls().text(name), w.edit(name)->text().toStdString()) << name; };
    // All ten edit fields must agree at their start values before any change.
    for (std::string_view name : {control::search_pattern, control::delete_position, control::delete_count, control::add_text, control::add_position,
                             control::number_digits, control::number_position, control::number_start, control::exchange_text, control::exchange_with})
        agrees(name);

    // The same field is changed by keys, by setText, by Backspace and by the line edit's undo, and
    // the read must match after each one.
    QLineEdit* with = w.edit(control::exchange_with);
    QTest::keyClicks(with, "Holiday \xc3\x84");  // typed
    agrees(control::exchange_with);
    with->setText("direct");  // set on the field itself
    agrees(control::exchange_with);
    QTest::keyClick(with, Qt::Key_Backspace);
    agrees(control::exchange_with);
    with->undo();
    agrees(control::exchange_with);

    QLineEdit* digits = w.edit(control::number_digits);
    digits->selectAll();
    // The change handler rewrites "9" to "6", and the read reflects the rewritten text rather than
    // the key typed.
    QTest::keyClicks(digits, "9");  // kept within its limits by its change handler
    EXPECT_EQ(controls().text(control::number_digits), "6");
    agrees(control::number_digits);
    // Text set by the program may be longer than the 254 characters typing allows, and the read
    // must still match it in full.
    controls().set_text(control::add_text, std::string(300, 'x'));  // longer than typing allows
    agrees(control::add_text);

    // go_delete names a control that is no edit field, so text() throws, just as it does for a
    // name that matches nothing.
    EXPECT_THROW(controls().text(control::go_delete), std::invalid_argument);
    EXPECT_THROW(controls().text("no_such_field"), std::invalid_argument);
}

TEST_F(WindowTest, SpinButtonsStepTheFieldWithinTheirOwnLimitsWithoutWrapping)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));  // would write 1.000
    MainWindow& w = start();
    // Clicks the centre of the spin button's up arrow for a positive direction and its down arrow
    // otherwise.
    const auto click = [&](std::string_view spin, int direction) {
        SpinButton* s = w.spin(spin);
        QTest::mouseClick(s, Qt::LeftButton, {}, (direction > 0 ? s->up_rect() : s->down_rect()).center());
    };

    // The spin button goes to 255, the field's handler brings it back to 254.
    controls().set_text(control::delete_position, "253");
    click(control::delete_position_spin, 1);
    EXPECT_EQ(controls().text(control::delete_position), "254");
    // The spin button can step to 255 here, but the field handler brings the value back to 254.
    click(control::delete_position_spin, 1);
    EXPECT_EQ(controls().text(control::delete_position), "254");
    // The result is 253, not 254, so the down step starts from the field's clamped value rather
    // than from 255.
    click(control::delete_position_spin, -1);
    EXPECT_EQ(controls().text(control::delete_position), "253");

    // Plain decimal digits, never a thousands separator.
    controls().set_text(control::number_start, "999");
    // 999 plus one step gives 1000, which the German locale would format with a separator; the
    // field must show plain digits.
    click(control::number_start_spin, 1);
    EXPECT_EQ(controls().text(control::number_start), "1000");

    // No wrapping at either end.
    controls().set_text(control::add_position, "0");
    // Stepping down from add_position's minimum 0 and up from number_digits' maximum 6 both leave
    // the value unchanged.
    click(control::add_position_spin, -1);
    EXPECT_EQ(controls().text(control::add_position), "0");
    controls().set_text(control::number_digits, "6");
    click(control::number_digits_spin, 1);
    EXPECT_EQ(controls().text(control::number_digits), "6");

    // The Up and Down keys in the field step it too.
    QLineEdit* number_position = w.edit(control::number_position);
    // From 5, two Up keys give 7 and one Down key gives 6: each key is one step.
    controls().set_text(control::number_position, "5");
    QTest::keyClick(number_position, Qt::Key_Up);
    QTest::keyClick(number_position, Qt::Key_Up);
    EXPECT_EQ(controls().text(control::number_position), "7");
    QTest::keyClick(number_position, Qt::Key_Down);
    EXPECT_EQ(controls().text(control::number_position), "6");
    // Resets the default locale so later tests do not inherit German formatting.
    QLocale::setDefault(QLocale::c());
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(WindowTest, SpinButtonPositionSetByTheProgramIsWhereAStepStartsWhenTheFieldHoldsNoNumber)
{
    MainWindow& w = start();
    controls().set_text(control::number_position, "05");
    // Sets the spin button's position to 5 while the field holds "05", which has the same value.
    controls().set_spin_position(control::number_position_spin, 5);
    EXPECT_EQ(controls().text(control::number_position), "05");  // setting the position writes nothing
    // The throw leaves "x" in the field, so the next step has no number in the text to start from.
    EXPECT_THROW(controls().set_text(control::number_position, "x"), ConversionError);
    QTest::keyClick(w.edit(control::number_position), Qt::Key_Up);
    // The Up key steps from the spin position 5 to 6 and writes "6" over "x".
    EXPECT_EQ(controls().text(control::number_position), "6");

    // A position outside the spin button's range is kept within it.
    controls().set_spin_position(control::number_digits_spin, 40);
    // number_digits_spin has a maximum of 6, so the requested 40 becomes 6.
    EXPECT_EQ(w.spin(control::number_digits_spin)->position(), 6);
}

TEST_F(WindowTest, TextFieldsTakeAtMost254TypedCharactersButKeepTheProgramsTextWhole)
{
    MainWindow& w = start();
    for (std::string_view name : {control::add_text, control::exchange_text, control::exchange_with}) {
        QLineEdit* field = w.edit(name);
        field->clear();
        // 300 typed characters: the field keeps only the first 254.
        QTest::keyClicks(field, QString(300, QChar(u'x')));
        EXPECT_EQ(field->text(), QString(254, QChar(u'x'))) << name;

        // Characters, not UTF-16 units: 254 characters outside the basic plane fit.
        field->clear();
        // 254 characters outside the basic plane make 508 UTF-16 units, yet they fit, so the limit
        // counts characters.
        QString wide;
        for (int i = 0; i < 254; ++i)
            wide += QString::fromUtf8("\xF0\x9F\x93\xB7");  // one character, two UTF-16 units
        field->insert(wide);
        EXPECT_EQ(field->text(), wide) << name;
        // A 255th character is refused, and the text stays exactly as it was.
        field->insert("y");
        EXPECT_EQ(field->text(), wide) << name;

        const std::string long_text(300, 'z');
        // The program may set 300 characters, and the read returns all of them.
        controls().set_text(name, long_text);
        EXPECT_EQ(controls().text(name), long_text) << name;
        // Shortening it by hand works; lengthening it does not.
        field->end(false);
        QTest::keyClick(field, Qt::Key_Backspace);
        EXPECT_EQ(controls().text(name), std::string(299, 'z')) << name;
        // 299 characters is still over 254, so a typed character is refused even though a deletion
        // was allowed.
        QTest::keyClicks(field, "a");
        EXPECT_EQ(controls().text(name), std::string(299, 'z')) << name;
    }
}

TEST_F(WindowTest, ControlsAreFoundByTheirNamesWithTheirStartValues)
{
    MainWindow& w = start();
    // Start texts of every edit field; the two exchange fields start empty.
    const std::vector<std::pair<std::string_view, const char*>> texts = {
        {control::search_pattern, "*.*"},     {control::delete_position, "1"},         {control::delete_count, "1"},
        {control::add_text, "Enter text here"}, {control::add_position, "0"},     {control::number_digits, "2"},
        {control::number_position, "0"},  {control::number_start, "1"},           {control::exchange_text, ""},
        {control::exchange_with, ""}};
    for (const auto& [name, text] : texts)
        EXPECT_EQ(controls().text(name), text) << name;
    // delete_direction starts at index 1, and the three counting boxes start at 0.
    const std::vector<std::pair<std::string_view, int>> items = {
        {control::delete_counting, 0}, {control::delete_direction, 1}, {control::add_counting, 0}, {control::number_counting, 0}};
    for (const auto& [name, index] : items)
        EXPECT_EQ(controls().item_index(name), index) << name;
    EXPECT_FALSE(controls().is_checked(control::number_replace_old));
    // Setting an index or a check state reads back the same value through the interface.
    controls().set_item_index(control::add_counting, 1);
    EXPECT_EQ(controls().item_index(control::add_counting), 1);
    controls().set_checked(control::number_replace_old, true);
    EXPECT_TRUE(controls().is_checked(control::number_replace_old));

    // Each tuple holds the name, minimum, maximum and start position. delete_position_spin reaches
    // 255 while its field stops at 254, as the spin test relies on. number_digits_spin starts at
    // 2, matching its field's "2".
    const std::vector<std::tuple<std::string_view, int, int, int>> spins = {
        {control::delete_position_spin, 1, 255, 1}, {control::delete_count_spin, 1, 254, 1},
        {control::add_position_spin, 0, 254, 0},    {control::number_digits_spin, 1, 6, 2},
        {control::number_position_spin, 0, 254, 0}, {control::number_start_spin, 1, 32767, 1}};
    for (const auto& [name, minimum, maximum, position] : spins) {
        SpinButton* spin = w.spin(name);
        EXPECT_EQ(spin->minimum(), minimum) << name;
        EXPECT_EQ(spin->maximum(), maximum) << name;
        EXPECT_EQ(spin->position(), position) << name;
    }

    using namespace control;
    // Every control in this list must be found by its name, whatever its widget type.
    for (std::string_view name : {drive_box,
                                  pattern_label,
                                  directory_list,
                                  file_list,
                                  pages,
                                  delete_count_label,
                                  delete_start_label,
                                  add_text_label,
                                  add_position_label,
                                  exchange_text_label,
                                  exchange_with_label,
                                  number_digits_label,
                                  number_position_label,
                                  number_digits_example,
                                  number_start_label,
                                  delete_notice_first,
                                  delete_notice_second,
                                  add_notice_first,
                                  add_notice_second,
                                  number_notice_first,
                                  number_notice_second,
                                  exchange_notice_first,
                                  exchange_notice_second,
                                  go_delete,
                                  go_add,
                                  go_number,
                                  go_exchange,
                                  main_menu,
                                  extra_menu,
                                  info_menu,
                                  undo_item,
                                  convert_item,
                                  about_item})
        EXPECT_NE(w.control(name), nullptr) << name;
    // An unknown name gives nullptr here, while text() throws for it.
    EXPECT_EQ(w.control("no_such_control"), nullptr);
    // go_delete exists as a control, but reading its text still throws because it is no edit
    // field.
    EXPECT_THROW(controls().text(control::go_delete), std::invalid_argument);
}

} // namespace
} // namespace nimbrel::test
