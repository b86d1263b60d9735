// The argument string against a table of fields: splitting, the usage box, the fill of
// each page and the failed fill.
#include "automation/command_line.h"
#include "automation/presets.h"
#include "engine/field_values.h"
#include "engine/file_order.h"

#include "fake_controls.h"
#include "test_dir.h"

#include "platform/errors.h"
#include "platform/file_ops.h"
#include "platform/message_box.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nimbrel {
namespace {

using test::ControlName;
using test::FakeControls;
using test::TestDir;
using test::value_of;

// The exact text the usage box must show: a heading line, then one line for each of the letters d,
// a, n, e and t, joined by newlines with no newline at the end.
const char* const kUsageText =
    "Usage:\n"
    "nimbrel d,DIRECTORY,SEARCHPATTERN,START WITH CHARACTER,COUNT l|r,HOW MUCH TO REMOVE,TO l|r\n"
    "nimbrel a,DIRECTORY,SEARCHPATTERN,CHARACTERS TO ADD,POSTION,l|r\n"
    "nimbrel n,DIRECTORY,SEARCHPATTERN,DIGITS,ADD AFTER CHAR,COUNT l|r,REMOVE OLD y|n,NUMBER TO START WITH\n"
    "nimbrel e,DIRECTORY,SEARCHPATTERN,EXCHANGE,WITH\n"
    "nimbrel t,DIRECTORY,SEARCHPATTERN,TEMPLATE";

// Joins `times` copies of `piece`, and zero gives the empty string; the tests use it to build
// fields that sit exactly at or one past a length limit.
std::string repeat(const std::string& piece, std::size_t times)
{
    std::string result;
    for (std::size_t i = 0; i < times; ++i)
        result += piece;
    return result;
}

// ---------------------------------------------------------------------------------------
// Splitting

struct SplitCase {
    // The raw argument string, and the pieces split_arguments must return from it in order.
    std::string line;
    std::vector<std::string> fields;
};

// Every comma cuts, quotes included, so " \"a, b\" ,\tc " gives three pieces; blanks and tabs stay
// in their pieces, a leading or trailing comma gives an empty field, and bytes that are not ASCII
// pass through unchanged.
TEST(AutomationSplit, CutsAtEveryCommaWithoutQuotingOrTrimming)
{
    const std::vector<SplitCase> cases = {
        {"e,C:\\Photos,*.jpg,IMG,Holiday", {"e", "C:\\Photos", "*.jpg", "IMG", "Holiday"}},
        {"a,b,", {"a", "b", ""}},
        {"a,,b", {"a", "", "b"}},
        {",a", {"", "a"}},
        {"x", {"x"}},
        {",", {"", ""}},
        {" \"a, b\" ,\tc ", {" \"a", " b\" ", "\tc "}},
        {"e,/home/me/My Photos,*.jpg,IMG,Holiday", {"e", "/home/me/My Photos", "*.jpg", "IMG", "Holiday"}},
        {"1,2,3,4,5,6,7,8,9,10", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
        {"Ärger,ö,", {"Ärger", "ö", ""}},
    };
    for (const SplitCase& c : cases) {
        // A fresh vector for each case, so the count and the pieces compared belong to this line
        // alone.
        std::vector<std::string> fields;
        EXPECT_EQ(split_arguments(c.line, fields), static_cast<int>(c.fields.size())) << c.line;
        EXPECT_EQ(fields, c.fields) << c.line;
    }
}

TEST(AutomationSplit, EmptyStringHasNoField)
{
    std::vector<std::string> fields;
    // No input gives zero fields, not one empty field, unlike "," which gives two.
    EXPECT_EQ(split_arguments("", fields), 0);
    EXPECT_TRUE(fields.empty());
}

TEST(AutomationSplit, LongFieldsAreKeptWhole)
{
    // A 5000-character middle field comes back whole, so the splitter has no length cap of its
    // own; the length limits are checked only by examine.
    const std::string long_field = repeat("x", 5000);
    std::vector<std::string> fields;
    ASSERT_EQ(split_arguments("e," + long_field + ",z", fields), 3);
    EXPECT_EQ(fields[1], long_field);
    EXPECT_EQ(fields[2], "z");
}

// ---------------------------------------------------------------------------------------
// The usage box

TEST(AutomationUsage, ShowsOneLinePerOperationWithOneOkButtonAndEndsTheAutomation)
{
    ScriptedMessageBoxes boxes;
    Session session;
    // The letter is set first so the test can show that show_usage itself ends the automated run.
    session.set_automation_letter('n');
    show_usage(boxes, session);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, "Usage");
    EXPECT_EQ(boxes.shown[0].text, kUsageText);
    EXPECT_EQ(boxes.shown[0].buttons, Buttons::Ok);
    EXPECT_FALSE(session.automated());
}

// The fields a fill leaves: the window's defaults with the named values set over them.
struct PageValues {
    std::map<ControlName, std::string> texts;
    // The selected index of each choice list that the fill sets.
    std::map<ControlName, int> items;
    std::map<ControlName, bool> checks;
    std::map<ControlName, int> spins;
};

// Builds the expected page from a default FakeControls with the case's values laid over it, so any
// control the case does not name must still hold its default. Spins are compared only against the
// named ones, because a fresh page has none. They are turned into the std::less<> keyed map so
// they match the type of controls.spins.
void expect_page(const FakeControls& controls, const PageValues& values, const std::string& label)
{
    FakeControls expected;
    for (const auto& [name, value] : values.texts)
        expected.texts[name] = value;
    for (const auto& [name, value] : values.items)
        expected.items[name] = value;
    for (const auto& [name, value] : values.checks)
        expected.checks[name] = value;
    EXPECT_EQ(controls.texts, expected.texts) << label;
    EXPECT_EQ(controls.items, expected.items) << label;
    EXPECT_EQ(controls.checks, expected.checks) << label;
    EXPECT_EQ(controls.spins, (std::map<std::string, int, std::less<>>(values.spins.begin(), values.spins.end())))
        << label;
}

// One examination with a fixed date, in a private folder that the argument strings name.
class AutomationExamine : public ::testing::Test {
protected:
    // Each test gets its own "photos" folder, and the directory it started in is remembered so a
    // test can check whether examine changed into the named folder or stayed.
    void SetUp() override
    {
        photos = dir.make_dir("photos");
        start_directory = current_directory();
    }

    // A fitting delete string of `total` characters, the start position padded with zeros.
    std::string delete_line_of(std::size_t total) const
    {
        // The start position field takes the padding: with a head of 20 characters and the
        // 7-character tail, a total of 2047 puts 2020 zeros before the "1" of "1,l,2,r". `total`
        // must be at least the head and tail lengths together.
        const std::string head = "d," + photos + ",*.*,";
        const std::string tail = "1,l,2,r";
        std::string line = head + repeat("0", total - head.size() - tail.size()) + tail;
        EXPECT_EQ(line.size(), total);
        return line;
    }

    std::optional<std::string> examine(const std::string& line)
    {
        // The lambda reads `date` each time it is called, so a case can set the fixture's date
        // just before calling examine.
        CommandLineAutomation automation(controls, boxes, session, [this] { return date; });
        try {
            // A thrown PlatformError comes back as its message, and std::nullopt means examine
            // finished without one.
            automation.examine(line);
        } catch (const PlatformError& error) {
            return std::string(error.what());
        }
        return std::nullopt;
    }

    // Every field, choice, check box and spin button as the window starts with it.
    void expect_page_untouched(const std::string& context)
    {
        const FakeControls defaults;
        EXPECT_EQ(controls.texts, defaults.texts) << context;
        EXPECT_EQ(controls.items, defaults.items) << context;
        EXPECT_EQ(controls.checks, defaults.checks) << context;
        // A fresh page has no spin values at all, so any spin set means the fill ran.
        EXPECT_TRUE(controls.spins.empty()) << context;
    }

    TestDir dir;
    std::string photos;
    std::string start_directory;
    // The fixed date given to every examine unless a case overwrites it; "\date" becomes
    // 2001-01-15.
    CalendarDate date{2001, 1, 15};
    FakeControls controls;
    ScriptedMessageBoxes boxes;
    Session session;
};

struct LineCase {
    const char* name;
    std::string line;
};

TEST_F(AutomationExamine, UnfittingStringShowsTheUsageBoxOnceAndRunsInteractively)
{
    // 245 plus the 5 characters of "\date" is 250 as written, but 245 + 10 = 255 after
    // substitution, one past the 254 that the fitting test accepts; so the limit applies to the
    // substituted text.
    const std::string text_with_date = repeat("x", 245) + "\\date";  // 255 characters once substituted
    // Each case breaks one rule of fit: the letter (only a lowercase known letter fits, so "D" and
    // "x" do not), the number of fields for the letter, or a length. The lengths fail at 2048 for
    // the whole string, 260 for the directory and the pattern, and 255 for a text. Since "Ä"
    // counts as one, texts are measured in characters, not bytes.
    const std::vector<LineCase> cases = {
        {"uppercase letter", "D," + photos + ",*.*,1,l,2,r"},
        {"unknown letter", "x," + photos + ",*.*,a,b"},
        {"empty operation field", "," + photos + ",*.*,a,b"},
        {"one field fewer", "d," + photos + ",*.*,1,l,2"},
        {"one field more", "a," + photos + ",*.*,t,0,l,x"},
        {"trailing comma", "e," + photos + ",*.*,a,b,"},
        {"one field x", "x"},
        {"letter alone", "e"},
        {"nine fields", "n," + photos + ",*.*,3,0,l,y,5,7"},
        {"many fields", "e" + repeat(",a", 40)},
        {"2048 characters", delete_line_of(2048)},
        {"far too long", "e," + photos + ",*.*,a," + repeat("b", 100000)},
        {"directory of 260 characters", "e,." + repeat("/.", 129) + "/,*.*,a,b"},
        {"pattern of 260 characters", "e," + photos + "," + repeat("*", 260) + ",a,b"},
        {"exchange text of 255 characters", "e," + photos + ",*.*," + repeat("a", 255) + ",b"},
        {"replacement of 255 characters", "e," + photos + ",*.*,a," + repeat("Ä", 255)},
        {"add text of 255 characters", "a," + photos + ",*.*," + repeat("ä", 255) + ",0,l"},
        {"add text of 255 characters after the date", "a," + photos + ",*.*," + text_with_date + ",0,l"},
    };
    // Everything is reset so each case's single box and its state are counted from zero.
    for (const LineCase& c : cases) {
        controls = FakeControls();
        boxes = ScriptedMessageBoxes();
        session = Session();
        // An unfitting string is no error: it shows the usage once, ends the automation, starts no
        // timer, changes no directory and touches no field.
        EXPECT_EQ(examine(c.line), std::nullopt) << c.name;
        ASSERT_EQ(boxes.shown.size(), 1u) << c.name;
        EXPECT_EQ(boxes.shown[0].title, "Usage") << c.name;
        EXPECT_EQ(boxes.shown[0].text, kUsageText) << c.name;
        EXPECT_FALSE(session.automated()) << c.name;
        EXPECT_TRUE(controls.started_timers.empty()) << c.name;
        EXPECT_EQ(current_directory(), start_directory) << c.name;
        expect_page_untouched(c.name);
    }
}

TEST_F(AutomationExamine, FittingStringAtEveryLimitShowsNoBoxAndStartsTheTimer)
{
    struct Case {
        const char* name;
        std::string line;
        char letter;
        std::string_view timer;
    };
    // "." then 129 pairs of "/." gives 1 + 258 = 259 characters; the unfitting case adds a final
    // "/" to reach 260.
    const std::string dots = "." + repeat("/.", 129);  // the current directory in 259 characters
    const std::vector<Case> cases = {
        {"exchange", "e," + photos + ",*.jpg,IMG_,Holiday_", 'e', control::exchange_timer},
        {"whole word as letter", "delete," + photos + ",*.*,1,l,2,r", 'd', control::delete_timer},
        {"2047 characters", delete_line_of(2047), 'd', control::delete_timer},
        {"directory of 259 characters", "e," + dots + ",*.*,a,b", 'e', control::exchange_timer},
        {"pattern of 259 characters", "e," + photos + "," + repeat("*", 259) + ",a,b", 'e', control::exchange_timer},
        {"texts of 254 characters", "e," + photos + ",*.*," + repeat("Ä", 254) + "," + repeat("b", 254), 'e',
         control::exchange_timer},
        {"add text of 254 characters after the date", "a," + photos + ",*.*," + repeat("x", 244) + "\\date,0,l", 'a',
         control::add_timer},
        {"number", "n," + photos + ",*.*,3,0,l,y,5", 'n', control::number_timer},
    };
    for (const Case& c : cases) {
        // A fitting examine changes into the named directory, so each case goes back first; the
        // relative "." directory case depends on it.
        ASSERT_EQ(chdir(start_directory.c_str()), 0);
        controls = FakeControls();
        boxes = ScriptedMessageBoxes();
        session = Session();
        EXPECT_EQ(examine(c.line), std::nullopt) << c.name;
        EXPECT_TRUE(boxes.shown.empty()) << c.name;
        EXPECT_EQ(session.automation_letter(), c.letter) << c.name;
        // Exactly one timer starts, the one of the chosen operation's page.
        EXPECT_EQ(controls.started_timers, std::vector<std::string>{std::string(c.timer)}) << c.name;
    }
}

TEST_F(AutomationExamine, NoArgumentStringIsAnInteractiveStart)
{
    // An empty argument string, unlike an unfitting one, starts interactively with no usage box.
    EXPECT_EQ(examine(""), std::nullopt);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(session.automated());
    EXPECT_TRUE(controls.started_timers.empty());
    EXPECT_EQ(current_directory(), start_directory);
    expect_page_untouched("empty string");
}

// ---------------------------------------------------------------------------------------
// The fill

struct FillCase {
    const char* name;
    std::string line;
    // Only the controls whose values differ from a fresh page's are named; expect_page holds all
    // others to their defaults.
    std::map<ControlName, std::string> texts;
    std::map<ControlName, int> items;
    std::map<ControlName, bool> checks;
    std::map<ControlName, int> spins;
    // The timer of the page that must start afterwards.
    std::string_view timer;
};

TEST_F(AutomationExamine, FillsThePageOfTheOperation)
{
    // Choices are read from the first character, and only 'l', 'r', 'y' and 'n' count; "right"
    // acts as 'r', while "R", "L", "Y" or an empty field leave the default (counting 0, direction
    // 1, replace old off). Spin values follow the parsed number, so "+12" sets the text "+12" and
    // the spin 12. For 't', everything after the pattern is one template field, commas included.
    const std::vector<FillCase> cases = {
        {"exchange",
         "e," + photos + ",*.jpg,IMG_,Holiday_",
         {{control::search_pattern, "*.jpg"}, {control::exchange_text, "IMG_"}, {control::exchange_with, "Holiday_"}},
         {},
         {},
         {},
         control::exchange_timer},
        {"exchange keeps blanks and quotes",
         "e," + photos + ", *.txt ,\"a b\", c\t",
         {{control::search_pattern, " *.txt "}, {control::exchange_text, "\"a b\""}, {control::exchange_with, " c\t"}},
         {},
         {},
         {},
         control::exchange_timer},
        {"exchange with empty fields",
         "e," + photos + ",,,",
         {{control::search_pattern, ""}},
         {},
         {},
         {},
         control::exchange_timer},
        {"delete from the left, to the right",
         "delete," + photos + ",*.*,1,l,2,r",
         {{control::delete_position, "1"}, {control::delete_count, "2"}},
         {{control::delete_counting, 0}, {control::delete_direction, 1}},
         {},
         {{control::delete_position_spin, 1}, {control::delete_count_spin, 2}},
         control::delete_timer},
        {"delete from the right, to the left",
         "d," + photos + ",*.txt,5,r,3,l",
         {{control::search_pattern, "*.txt"}, {control::delete_position, "5"}, {control::delete_count, "3"}},
         {{control::delete_counting, 1}, {control::delete_direction, 0}},
         {},
         {{control::delete_position_spin, 5}, {control::delete_count_spin, 3}},
         control::delete_timer},
        {"choices by their first lowercase letter",
         "d," + photos + ",*.*,1,right,2,left",
         {{control::delete_count, "2"}},
         {{control::delete_counting, 1}, {control::delete_direction, 0}},
         {},
         {{control::delete_position_spin, 1}, {control::delete_count_spin, 2}},
         control::delete_timer},
        {"other choices keep the defaults",
         "d," + photos + ",*.*,1,R,2,L",
         {{control::delete_count, "2"}},
         {{control::delete_counting, 0}, {control::delete_direction, 1}},
         {},
         {{control::delete_position_spin, 1}, {control::delete_count_spin, 2}},
         control::delete_timer},
        {"empty choices keep the defaults",
         "d," + photos + ",*.*,1,,2,",
         {{control::delete_count, "2"}},
         {{control::delete_counting, 0}, {control::delete_direction, 1}},
         {},
         {{control::delete_position_spin, 1}, {control::delete_count_spin, 2}},
         control::delete_timer},
        {"add with the date",
         "a," + photos + ",*.*,\\DATE_,0,l",
         {{control::add_text, "2001-01-15_"}, {control::add_position, "0"}},
         {{control::add_counting, 0}},
         {},
         {{control::add_position_spin, 0}},
         control::add_timer},
        {"add from the right",
         "a," + photos + ",*.*,_x,3,r",
         {{control::add_text, "_x"}, {control::add_position, "3"}},
         {{control::add_counting, 1}},
         {},
         {{control::add_position_spin, 3}},
         control::add_timer},
        {"add an empty text",
         "a," + photos + ",*.*,,0,l",
         {{control::add_text, ""}},
         {},
         {},
         {{control::add_position_spin, 0}},
         control::add_timer},
        {"number",
         "n," + photos + ",*.*,3,0,l,y,5",
         {{control::number_digits, "3"}, {control::number_position, "0"}, {control::number_start, "5"}},
         {{control::number_counting, 0}},
         {{control::number_replace_old, true}},
         {{control::number_digits_spin, 3}, {control::number_position_spin, 0}, {control::number_start_spin, 5}},
         control::number_timer},
        {"number from the right keeping old numbers",
         "n," + photos + ",*.*,4,2,r,n,+12",
         {{control::number_digits, "4"}, {control::number_position, "2"}, {control::number_start, "+12"}},
         {{control::number_counting, 1}},
         {{control::number_replace_old, false}},
         {{control::number_digits_spin, 4}, {control::number_position_spin, 2}, {control::number_start_spin, 12}},
         control::number_timer},
        {"yes as a word",
         "n," + photos + ",*.*,1,0,l,yes,1",
         {{control::number_digits, "1"}},
         {},
         {{control::number_replace_old, true}},
         {{control::number_digits_spin, 1}, {control::number_position_spin, 0}, {control::number_start_spin, 1}},
         control::number_timer},
        {"uppercase Y keeps the default",
         "n," + photos + ",*.*,1,0,l,Y,1",
         {{control::number_digits, "1"}},
         {},
         {{control::number_replace_old, false}},
         {{control::number_digits_spin, 1}, {control::number_position_spin, 0}, {control::number_start_spin, 1}},
         control::number_timer},
        {"template",
         "t," + photos + ",*.JPG,{taken:%Y%m%d}{c}.{ext|lower}",
         {{control::search_pattern, "*.JPG"}, {control::template_text, "{taken:%Y%m%d}{c}.{ext|lower}"}},
         {},
         {},
         {},
         control::template_timer},
        {"template with its commas",
         "t," + photos + ",*.*,{name|s/,/_/g},x,,y",
         {{control::template_text, "{name|s/,/_/g},x,,y"}},
         {},
         {},
         {},
         control::template_timer},
    };
    for (const FillCase& c : cases) {
        // A successful fill changes into the named folder, so each case starts again from the
        // remembered directory.
        ASSERT_EQ(chdir(start_directory.c_str()), 0);
        controls = FakeControls();
        boxes = ScriptedMessageBoxes();
        session = Session();
        EXPECT_EQ(examine(c.line), std::nullopt) << c.name;
        EXPECT_TRUE(boxes.shown.empty()) << c.name;
        EXPECT_EQ(current_directory(), photos) << c.name;
        // Comparing with the first character of the line makes "delete,..." expect 'd'.
        EXPECT_EQ(session.automation_letter(), c.line[0]) << c.name;
        // What the case names has its value; everything else is as the window starts.
        expect_page(controls, {c.texts, c.items, c.checks, c.spins}, c.name);
        EXPECT_EQ(controls.started_timers, std::vector<std::string>{std::string(c.timer)}) << c.name;
    }
}

TEST_F(AutomationExamine, EmptyDirectoryFieldStaysInTheCurrentDirectory)
{
    // With the current directory already inside photos, an empty directory field leaves it there
    // and the fill goes on with the pattern.
    dir.enter("photos");
    EXPECT_EQ(examine("e,,*.txt,a,b"), std::nullopt);
    EXPECT_EQ(current_directory(), photos);
    EXPECT_EQ(value_of(controls.texts, control::search_pattern), "*.txt");
    EXPECT_EQ(controls.started_timers, std::vector<std::string>{std::string(control::exchange_timer)});
}

TEST_F(AutomationExamine, RelativeDirectoryCountsFromTheCurrentOne)
{
    // From the test folder's root, the relative "photos" is resolved against the current
    // directory.
    dir.enter();
    EXPECT_EQ(examine("e,photos,*.txt,a,b"), std::nullopt);
    EXPECT_EQ(current_directory(), photos);
}

TEST_F(AutomationExamine, DateSubstitution)
{
    struct Case {
        std::string field;
        CalendarDate date;
        std::string text;
    };
    // "\date" is matched in any letter case, any number of times, and even right after another
    // backslash, as in the "\\\\date" case. The part "\da" before a later "\date" stays as it is,
    // and "\dat" is too short to match. The year is padded to four digits (987 becomes 0987), and
    // the month and day to two.
    const std::vector<Case> cases = {
        {"\\date", {2001, 1, 15}, "2001-01-15"},
        {"\\DATE_", {2001, 1, 15}, "2001-01-15_"},
        {"a\\Date-\\dAtE.b", {2024, 12, 31}, "a2024-12-31-2024-12-31.b"},
        {"\\date\\date", {1999, 7, 4}, "1999-07-041999-07-04"},
        {"\\\\date", {2001, 1, 15}, "\\2001-01-15"},
        {"\\datedate", {2001, 1, 15}, "2001-01-15date"},
        {"\\da\\datete", {2001, 1, 15}, "\\da2001-01-15te"},
        {"\\dat", {2001, 1, 15}, "\\dat"},
        {"/date", {2001, 1, 15}, "/date"},
        {"Ä\\dateÖ", {2001, 1, 15}, "Ä2001-01-15Ö"},
        {"\\date", {987, 3, 4}, "0987-03-04"},
    };
    for (const Case& c : cases) {
        controls = FakeControls();
        // Set before examine, since the date supplier reads the fixture's field when it is called.
        date = c.date;
        EXPECT_EQ(examine("a," + photos + ",*.*," + c.field + ",0,l"), std::nullopt) << c.field;
        EXPECT_EQ(value_of(controls.texts, control::add_text), c.text) << c.field;
    }
}

TEST_F(AutomationExamine, OnlyTheAddTextIsSubstituted)
{
    // Only the Add page's text gets the date; both Exchange fields keep "\date" as written.
    EXPECT_EQ(examine("e," + photos + ",*.*,\\date,\\date"), std::nullopt);
    EXPECT_EQ(value_of(controls.texts, control::exchange_text), "\\date");
    EXPECT_EQ(value_of(controls.texts, control::exchange_with), "\\date");
}

TEST(AutomationToday, IsTheLocalCalendarDate)
{
    // local_today is read between two clock readings, so whatever day it returns must match the
    // local date of at least one of them.
    const std::time_t before = std::time(nullptr);
    const CalendarDate today = local_today();
    const std::time_t after = std::time(nullptr);
    // Accept either side of a midnight that falls between the two readings.
    bool matched = false;
    for (std::time_t t : {before, after}) {
        std::tm local{};
        localtime_r(&t, &local);
        matched = matched || (today.year == local.tm_year + 1900 && today.month == local.tm_mon + 1 &&
                              today.day == local.tm_mday);
    }
    EXPECT_TRUE(matched) << today.year << "-" << today.month << "-" << today.day;
}

TEST_F(AutomationExamine, SpinButtonsFollowTheClampedText)
{
    struct Case {
        std::string line;
        std::map<ControlName, std::string> texts;
        std::map<ControlName, int> spins;
    };
    // Out-of-range numbers are brought into range: delete position to 1..254, count up to 254, add
    // position to 0 or more, digits up to 6, number position up to 254, start up to 32767. A text
    // already in range stays as written, so "007" keeps its zeros while its spin is 7.
    const std::vector<Case> cases = {
        {"d," + photos + ",*.*,0,r,999,l",
         {{control::delete_position, "1"}, {control::delete_count, "254"}},
         {{control::delete_position_spin, 1}, {control::delete_count_spin, 254}}},
        {"d," + photos + ",*.*,255,r,007,l",
         {{control::delete_position, "254"}, {control::delete_count, "007"}},
         {{control::delete_position_spin, 254}, {control::delete_count_spin, 7}}},
        {"a," + photos + ",*.*,x,-5,l", {{control::add_position, "0"}}, {{control::add_position_spin, 0}}},
        {"n," + photos + ",*.*,9,300,l,n,40000",
         {{control::number_digits, "6"}, {control::number_position, "254"}, {control::number_start, "32767"}},
         {{control::number_digits_spin, 6}, {control::number_position_spin, 254}, {control::number_start_spin, 32767}}},
    };
    for (const Case& c : cases) {
        // The fields' own change handlers bring the numbers within their bounds.
        FieldValues bounded;
        Session bounded_session;
        // Each case gets a new page and session, but `boxes` is shared, so the check after the
        // loop covers every case.
        CommandLineAutomation automation(bounded, boxes, bounded_session, [this] { return date; });
        ASSERT_NO_THROW(automation.examine(c.line)) << c.line;
        for (const auto& [name, value] : c.texts)
            EXPECT_EQ(bounded.texts[name], value) << c.line << " " << name;
        EXPECT_EQ(bounded.spins, (std::map<std::string, int, std::less<>>(c.spins.begin(), c.spins.end())))
            << c.line;
    }
    EXPECT_TRUE(boxes.shown.empty());
}

// ---------------------------------------------------------------------------------------
// The failed fill

TEST_F(AutomationExamine, FieldThatIsNoNumberStopsTheFillAtThatStep)
{
    // "abc" in the start position field throws when it is read as a number.
    const auto error = examine("d," + photos + ",*.txt,abc,r,2,l");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, "'abc' is not a valid integer value");
    EXPECT_TRUE(boxes.shown.empty());
    // The steps before it are done ...
    EXPECT_EQ(current_directory(), photos);
    EXPECT_EQ(value_of(controls.texts, control::search_pattern), "*.txt");
    // The text is stored before its number is read, so the bad value stays in the field.
    EXPECT_EQ(value_of(controls.texts, control::delete_position), "abc");
    // ... the later ones are not, and nothing starts by itself.
    const FakeControls defaults;
    // The counting choice and the count come after the position, so they keep the page's defaults.
    EXPECT_EQ(value_of(controls.texts, control::delete_count), value_of(defaults.texts, control::delete_count));
    EXPECT_EQ(controls.items, defaults.items);
    EXPECT_TRUE(controls.spins.empty());
    EXPECT_TRUE(controls.started_timers.empty());
    // The run stays automated: a later Go ends the process.
    EXPECT_EQ(session.automation_letter(), 'd');
}

// Each case shows the fill order: a field's text is stored, then its number is read for the spin,
// and the first failure throws before any later field. For 'n' the order is digits, position,
// counting, replace old, then start.
TEST_F(AutomationExamine, FailedFillLeavesLaterFieldsOfEveryPageAlone)
{
    struct Case {
        std::string line;
        std::string error;
        // what was set before the failure
        std::map<ControlName, std::string> texts;
        std::map<ControlName, int> items;
        std::map<ControlName, bool> checks;
        std::map<ControlName, int> spins;
    };
    // An empty digits field fails first of all, and "5x" fails only at the last field, after the
    // counting and the check box were set. A leading blank in " 1" also counts as no integer.
    // 99999999999 is refused as no integer rather than clamped.
    const std::vector<Case> cases = {
        {"n," + photos + ",*.*,,0,r,y,5",
         "'' is not a valid integer value",
         {{control::number_digits, ""}},
         {},
         {},
         {}},
        {"n," + photos + ",*.*,3,0,r,y,5x",
         "'5x' is not a valid integer value",
         {{control::number_digits, "3"}, {control::number_position, "0"}, {control::number_start, "5x"}},
         {{control::number_counting, 1}},
         {{control::number_replace_old, true}},
         {{control::number_digits_spin, 3}, {control::number_position_spin, 0}}},
        {"a," + photos + ",*.*,\\date, 1,r",
         "' 1' is not a valid integer value",
         {{control::add_text, "2001-01-15"}, {control::add_position, " 1"}},
         {},
         {},
         {}},
        {"d," + photos + ",*.*,2,r,99999999999,l",
         "'99999999999' is not a valid integer value",
         {{control::delete_position, "2"}, {control::delete_count, "99999999999"}},
         {{control::delete_counting, 1}},
         {},
         {{control::delete_position_spin, 2}}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(chdir(start_directory.c_str()), 0);
        controls = FakeControls();
        session = Session();
        // The message must match exactly, quotes around the bad text included.
        EXPECT_EQ(examine(c.line), c.error) << c.line;
        expect_page(controls, {c.texts, c.items, c.checks, c.spins}, c.line);
        EXPECT_TRUE(controls.started_timers.empty()) << c.line;
        EXPECT_EQ(session.automation_letter(), c.line[0]) << c.line;
    }
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(AutomationExamine, MissingDirectoryStopsTheFillBeforeThePattern)
{
    // The error names the missing folder, and because the directory is entered before anything
    // else, no field is set and the current directory is unchanged.
    const auto error = examine("e," + dir / "no-such-dir" + ",*.txt,a,b");
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find("no-such-dir"), std::string::npos) << *error;
    EXPECT_EQ(current_directory(), start_directory);
    expect_page_untouched("missing directory");
    EXPECT_TRUE(controls.started_timers.empty());
    EXPECT_TRUE(boxes.shown.empty());
    // The letter stays set even though the fill failed before its first field.
    EXPECT_EQ(session.automation_letter(), 'e');
}

TEST_F(AutomationExamine, FileNamedAsTheDirectoryStopsTheFill)
{
    dir.write("plain.txt", "x");
    // A path that names a plain file is refused the same way as a missing one, before any field is
    // set.
    const auto error = examine("d," + dir / "plain.txt" + ",*.*,1,l,1,r");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(current_directory(), start_directory);
    expect_page_untouched("file as directory");
    EXPECT_TRUE(controls.started_timers.empty());
    EXPECT_EQ(session.automation_letter(), 'd');
}

} // namespace
} // namespace nimbrel

namespace nimbrel {
namespace {

// A Template page's preset keeps its order as an option before its argument string; a
// preset without one (every preset saved before) gets the first order.
TEST(TemplatePresets, KeepTheOrderBeforeTheStringAndGiveTheFirstOrderWhereNoneIsGiven)
{
    FieldValues fields;
    // The "--order=" option before the string picks the Template page's order item, and
    // page_preset writes the same option back in front. The preset strings here carry the letter,
    // the pattern and the text, with no directory field.
    apply_preset(fields, "--order=-size t,*.jpg,{n}.{ext}", local_today());
    EXPECT_EQ(file_order_of_item(fields.item_index(control::template_order)), (FileOrder{FileOrderKey::Size, true}));
    EXPECT_EQ(fields.text(control::template_text), "{n}.{ext}");
    EXPECT_EQ(page_preset(fields, Operation::Template), "--order=-size t,*.jpg,{n}.{ext}");
    // Applying a preset without the option resets the order to item 0, and page_preset then writes
    // no option at all.
    apply_preset(fields, "t,*.png,{n}", local_today());
    EXPECT_EQ(fields.item_index(control::template_order), 0);
    EXPECT_EQ(page_preset(fields, Operation::Template), "t,*.png,{n}");
    // An order name preset_operation does not know makes the whole preset unusable, so it returns
    // null.
    EXPECT_EQ(preset_operation("--order=backwards t,*,x"), nullptr);
    EXPECT_EQ(preset_operation("--order=natural t,*,x")->operation, Operation::Template);
}

} // namespace
} // namespace nimbrel
