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

struct FieldCase {
    std::string_view field;
    const char* text;
    const char* shown;
};

TEST_F(WindowTest, NumberFieldsBringTheProgramsTextWithinTheirLimits)
{
    const std::vector<FieldCase> cases = {
        {control::anzahl_delete, "0", "1"},       {control::anzahl_delete, "300", "254"},     {control::anzahl_delete, "254", "254"},
        {control::position_delete, "255", "254"}, {control::position_delete, "0", "1"},       {control::position_delete, "17", "17"},
        {control::position_add, "-5", "0"},       {control::position_add, "255", "254"},      {control::position_add, "0", "0"},
        {control::digits_number, "9", "6"},       {control::digits_number, "007", "6"},       {control::digits_number, "05", "05"},
        {control::digits_number, "0", "1"},       {control::position_number, "-5", "0"},      {control::position_number, "999", "254"},
        {control::start_number, "0", "1"},        {control::start_number, "40000", "32767"},  {control::start_number, "1000", "1000"},
    };
    start();
    for (const FieldCase& c : cases) {
        controls().set_text(c.field, c.text);
        EXPECT_EQ(controls().text(c.field), c.shown) << c.field << " set to " << c.text;
    }
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(WindowTest, NumberFieldThatHoldsNoNumberRaisesTheConversionErrorAndKeepsTheText)
{
    start();
    for (std::string_view field : {control::position_add, control::start_number, control::anzahl_delete}) {
        for (const char* text : {"-", "", "abc"}) {
            try {
                controls().set_text(field, text);
                ADD_FAILURE() << field << " took '" << text << "'";
            } catch (const ConversionError& error) {
                EXPECT_EQ(std::string(error.what()), "'" + std::string(text) + "' is not a valid integer value");
            }
            EXPECT_EQ(controls().text(field), text) << field;
        }
    }
    // Set by the program, the error goes back to the program, not into a box.
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(WindowTest, TypingShowsTheConversionErrorAndKeepsTheFieldWithinItsLimits)
{
    MainWindow& w = start();
    QLineEdit* anzahl = w.edit(control::anzahl_delete);
    anzahl->selectAll();
    QTest::keyClicks(anzahl, "300");
    EXPECT_EQ(anzahl->text(), "254");
    EXPECT_TRUE(boxes.shown.empty());

    // Emptying the field shows the error at once; the field stays empty.
    anzahl->selectAll();
    QTest::keyClick(anzahl, Qt::Key_Backspace);
    EXPECT_EQ(anzahl->text(), "");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, kErrorDisplayTitle);
    EXPECT_EQ(boxes.shown[0].text, "'' is not a valid integer value");
    EXPECT_EQ(boxes.shown[0].buttons, Buttons::Ok);
    QTest::keyClicks(anzahl, "7");
    EXPECT_EQ(anzahl->text(), "7");

    // A minus sign alone on the way to -5 is no number yet.
    QLineEdit* position = w.edit(control::position_add);
    position->selectAll();
    QTest::keyClicks(position, "-5");
    EXPECT_EQ(position->text(), "0");
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].text, "'-' is not a valid integer value");
}

TEST_F(WindowTest, FieldReadsFollowEveryChangeOfTheText)
{
    MainWindow& w = start();
    const auto agrees = [&](std::string_view name) { EXPECT_EQ(controls().text(name), w.edit(name)->text().toStdString()) << name; };
    for (std::string_view name : {control::suchmuster, control::position_delete, control::anzahl_delete, control::text_add, control::position_add,
                             control::digits_number, control::position_number, control::start_number, control::text_exchange, control::with_exchange})
        agrees(name);

    QLineEdit* with = w.edit(control::with_exchange);
    QTest::keyClicks(with, "Holiday \xc3\x84");  // typed
    agrees(control::with_exchange);
    with->setText("direct");  // set on the field itself
    agrees(control::with_exchange);
    QTest::keyClick(with, Qt::Key_Backspace);
    agrees(control::with_exchange);
    with->undo();
    agrees(control::with_exchange);

    QLineEdit* digits = w.edit(control::digits_number);
    digits->selectAll();
    QTest::keyClicks(digits, "9");  // kept within its limits by its change handler
    EXPECT_EQ(controls().text(control::digits_number), "6");
    agrees(control::digits_number);
    controls().set_text(control::text_add, std::string(300, 'x'));  // longer than typing allows
    agrees(control::text_add);

    EXPECT_THROW(controls().text(control::ok_delete), std::invalid_argument);
    EXPECT_THROW(controls().text("no_such_field"), std::invalid_argument);
}

TEST_F(WindowTest, SpinButtonsStepTheFieldWithinTheirOwnLimitsWithoutWrapping)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));  // would write 1.000
    MainWindow& w = start();
    const auto click = [&](std::string_view spin, int direction) {
        SpinButton* s = w.spin(spin);
        QTest::mouseClick(s, Qt::LeftButton, {}, (direction > 0 ? s->up_rect() : s->down_rect()).center());
    };

    // The spin button goes to 255, the field's handler brings it back to 254.
    controls().set_text(control::position_delete, "253");
    click(control::position_delete_regler, 1);
    EXPECT_EQ(controls().text(control::position_delete), "254");
    click(control::position_delete_regler, 1);
    EXPECT_EQ(controls().text(control::position_delete), "254");
    click(control::position_delete_regler, -1);
    EXPECT_EQ(controls().text(control::position_delete), "253");

    // Plain decimal digits, never a thousands separator.
    controls().set_text(control::start_number, "999");
    click(control::start_regler, 1);
    EXPECT_EQ(controls().text(control::start_number), "1000");

    // No wrapping at either end.
    controls().set_text(control::position_add, "0");
    click(control::position_add_regler, -1);
    EXPECT_EQ(controls().text(control::position_add), "0");
    controls().set_text(control::digits_number, "6");
    click(control::digits_number_regler, 1);
    EXPECT_EQ(controls().text(control::digits_number), "6");

    // The Up and Down keys in the field step it too.
    QLineEdit* position_number = w.edit(control::position_number);
    controls().set_text(control::position_number, "5");
    QTest::keyClick(position_number, Qt::Key_Up);
    QTest::keyClick(position_number, Qt::Key_Up);
    EXPECT_EQ(controls().text(control::position_number), "7");
    QTest::keyClick(position_number, Qt::Key_Down);
    EXPECT_EQ(controls().text(control::position_number), "6");
    QLocale::setDefault(QLocale::c());
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(WindowTest, SpinButtonPositionSetByTheProgramIsWhereAStepStartsWhenTheFieldHoldsNoNumber)
{
    MainWindow& w = start();
    controls().set_text(control::position_number, "05");
    controls().set_spin_position(control::position_number_regler, 5);
    EXPECT_EQ(controls().text(control::position_number), "05");  // setting the position writes nothing
    EXPECT_THROW(controls().set_text(control::position_number, "x"), ConversionError);
    QTest::keyClick(w.edit(control::position_number), Qt::Key_Up);
    EXPECT_EQ(controls().text(control::position_number), "6");

    // A position outside the spin button's range is kept within it.
    controls().set_spin_position(control::digits_number_regler, 40);
    EXPECT_EQ(w.spin(control::digits_number_regler)->position(), 6);
}

TEST_F(WindowTest, TextFieldsTakeAtMost254TypedCharactersButKeepTheProgramsTextWhole)
{
    MainWindow& w = start();
    for (std::string_view name : {control::text_add, control::text_exchange, control::with_exchange}) {
        QLineEdit* field = w.edit(name);
        field->clear();
        QTest::keyClicks(field, QString(300, QChar(u'x')));
        EXPECT_EQ(field->text(), QString(254, QChar(u'x'))) << name;

        // Characters, not UTF-16 units: 254 characters outside the basic plane fit.
        field->clear();
        QString wide;
        for (int i = 0; i < 254; ++i)
            wide += QString::fromUtf8("\xF0\x9F\x93\xB7");  // one character, two UTF-16 units
        field->insert(wide);
        EXPECT_EQ(field->text(), wide) << name;
        field->insert("y");
        EXPECT_EQ(field->text(), wide) << name;

        const std::string long_text(300, 'z');
        controls().set_text(name, long_text);
        EXPECT_EQ(controls().text(name), long_text) << name;
        // Shortening it by hand works; lengthening it does not.
        field->end(false);
        QTest::keyClick(field, Qt::Key_Backspace);
        EXPECT_EQ(controls().text(name), std::string(299, 'z')) << name;
        QTest::keyClicks(field, "a");
        EXPECT_EQ(controls().text(name), std::string(299, 'z')) << name;
    }
}

TEST_F(WindowTest, ControlsAreFoundByTheirNamesWithTheirStartValues)
{
    MainWindow& w = start();
    const std::vector<std::pair<std::string_view, const char*>> texts = {
        {control::suchmuster, "*.*"},     {control::position_delete, "1"},         {control::anzahl_delete, "1"},
        {control::text_add, "Enter text here"}, {control::position_add, "0"},     {control::digits_number, "2"},
        {control::position_number, "0"},  {control::start_number, "1"},           {control::text_exchange, ""},
        {control::with_exchange, ""}};
    for (const auto& [name, text] : texts)
        EXPECT_EQ(controls().text(name), text) << name;
    const std::vector<std::pair<std::string_view, int>> items = {
        {control::radio_delete_count, 0}, {control::radio_delete_direction, 1}, {control::radio_add, 0}, {control::radio_number, 0}};
    for (const auto& [name, index] : items)
        EXPECT_EQ(controls().item_index(name), index) << name;
    EXPECT_FALSE(controls().is_checked(control::replace_number));
    controls().set_item_index(control::radio_add, 1);
    EXPECT_EQ(controls().item_index(control::radio_add), 1);
    controls().set_checked(control::replace_number, true);
    EXPECT_TRUE(controls().is_checked(control::replace_number));

    const std::vector<std::tuple<std::string_view, int, int, int>> spins = {
        {control::position_delete_regler, 1, 255, 1}, {control::anzahl_delete_regler, 1, 254, 1},
        {control::position_add_regler, 0, 254, 0},    {control::digits_number_regler, 1, 6, 2},
        {control::position_number_regler, 0, 254, 0}, {control::start_regler, 1, 32767, 1}};
    for (const auto& [name, minimum, maximum, position] : spins) {
        SpinButton* spin = w.spin(name);
        EXPECT_EQ(spin->minimum(), minimum) << name;
        EXPECT_EQ(spin->maximum(), maximum) << name;
        EXPECT_EQ(spin->position(), position) << name;
    }

    using namespace control;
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
                                  ok_delete,
                                  ok_add,
                                  ok_number,
                                  ok_exchange,
                                  main_menu,
                                  extra_menu,
                                  info_menu,
                                  undo_item,
                                  convert_item,
                                  about_item})
        EXPECT_NE(w.control(name), nullptr) << name;
    EXPECT_EQ(w.control("no_such_control"), nullptr);
    EXPECT_THROW(controls().text(control::ok_delete), std::invalid_argument);
}

} // namespace
} // namespace nimbrel::test
