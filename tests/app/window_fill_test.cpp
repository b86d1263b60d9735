// The automation inside the real main window: the fill through the fields' own change
// handlers, the timer's run, the failed fill and what the window does afterwards.
#include "app/main_window.h"
#include "engine/field_values.h"

#include "control_name.h"
#include "test_dir.h"
#include "window_fixture.h"

#include "platform/file_ops.h"
#include "platform/message_box.h"
#include "gui/spin_button.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace nimbrel {
namespace {

using test::ControlName;
using test::TestDir;

// The four operation timers in a fixed order; active_timers reports in this order, so a one-name
// result means exactly that timer runs.
const std::vector<std::string> kTimers = {std::string(control::delete_timer), std::string(control::add_timer),
                                          std::string(control::number_timer), std::string(control::exchange_timer)};

class AutomationWindow : public test::WindowTest {
protected:
    // Pins the date the window uses to 2001-01-15, which is why the "add with the date" case
    // expects "\DATE_" to become "2001-01-15_".
    AutomationWindow() { today = [] { return CalendarDate{2001, 1, 15}; }; }

    void SetUp() override
    {
        WindowTest::SetUp();
        photos = dir.make_dir("photos");
        // Recorded after the base setup so each fill case can chdir back to it before starting,
        // because a run may leave another current directory behind.
        start_directory = current_directory();
    }

    // Runs the event loop until the window has asked to end the process.
    bool wait_for_end() { return QTest::qWaitFor([this] { return !exit_codes.empty(); }, 30000); }

    // Asks the program's window for each timer in kTimers and collects the names of the running
    // ones; an empty result means no automation is pending.
    std::vector<std::string> active_timers() const
    {
        std::vector<std::string> active;
        for (const std::string& name : kTimers)
            if (program->window().timer(name)->isActive())
                active.push_back(name);
        return active;
    }

    // Absolute path of the test's "photos" directory, substituted for '%' in the argument strings.
    std::string photos;
    std::string start_directory;
};

// The window's values after a start, as the window starts with them unless named.
struct Page {
    // Each map is keyed by control name; spins holds spin-button positions, while the matching
    // edit text sits in texts.
    std::map<ControlName, std::string> texts;
    std::map<ControlName, int> items;
    std::map<ControlName, bool> checks;
    std::map<ControlName, int> spins;
};

// The start values of the table of fields (the window's own start values are checked
// against literal values in the window's tests).
Page window_defaults()
{
    // A default FieldValues supplies the start texts, item indexes and checks of the field table.
    const FieldValues start;
    Page page{{start.texts.begin(), start.texts.end()},
              {start.items.begin(), start.items.end()},
              {start.checks.begin(), start.checks.end()},
              {}};
    // Each field with a spin button gets the integer of its start text as its position; std::stoi
    // throws if that text is no number.
    for (const FieldDefinition& definition : fields())
        if (!definition.spin.name.empty())
            page.spins[std::string(definition.spin.name)] = std::stoi(start.texts.at(std::string(definition.name)));
    return page;
}

// Lays the changes over window_defaults and checks every control of the merged page, so any
// control not named must still hold its start value; context prefixes each failure.
void expect_page(WindowProgram& program, const Page& changes, const std::string& context)
{
    Page expected = window_defaults();
    for (const auto& [name, value] : changes.texts)
        expected.texts[name] = value;
    for (const auto& [name, value] : changes.items)
        expected.items[name] = value;
    for (const auto& [name, value] : changes.checks)
        expected.checks[name] = value;
    for (const auto& [name, value] : changes.spins)
        expected.spins[name] = value;
    for (const auto& [name, value] : expected.texts)
        EXPECT_EQ(program.controls().text(name), value) << context << ": " << name;
    for (const auto& [name, value] : expected.items)
        EXPECT_EQ(program.controls().item_index(name), value) << context << ": " << name;
    for (const auto& [name, value] : expected.checks)
        EXPECT_EQ(program.controls().is_checked(name), value) << context << ": " << name;
    for (const auto& [name, value] : expected.spins)
        EXPECT_EQ(program.window().spin(name)->position(), value) << context << ": " << name;
}

struct FillCase {
    const char* name;
    // Built so the fill succeeds but the run finds no file to rename.
    std::string fields;  // everything after the directory; the pattern matches no file
    // The one timer expected to be armed right after the start.
    std::string_view timer;
    // Only the differences from window_defaults after the fill.
    Page page;
};

TEST_F(AutomationWindow, FillBringsValuesWithinTheFieldsBoundsAndRunsOnce)
{
    // Worked example of the first case: position 0 is raised to 1, count 999 is lowered to 254,
    // 'r' sets counting to 1 and 'l' sets direction to 0. In "number clamped", 9 digits become 6,
    // 300 becomes 254 and 40000 becomes 32767; "007" within bounds stays as typed while its spin
    // shows 7.
    const std::vector<FillCase> cases = {
        {"delete clamped", "d,%,*.none,0,r,999,l", control::delete_timer,
         {{{control::search_pattern, "*.none"}, {control::delete_position, "1"}, {control::delete_count, "254"}},
          {{control::delete_counting, 1}, {control::delete_direction, 0}},
          {},
          {{control::delete_position_spin, 1}, {control::delete_count_spin, 254}}}},
        {"delete within bounds kept as typed", "delete,%,*.none,255,l,007,r", control::delete_timer,
         {{{control::search_pattern, "*.none"}, {control::delete_position, "254"}, {control::delete_count, "007"}},
          {},
          {},
          {{control::delete_position_spin, 254}, {control::delete_count_spin, 7}}}},
        {"add with the date", "a,%,*.none,\\DATE_,0,l", control::add_timer,
         {{{control::search_pattern, "*.none"}, {control::add_text, "2001-01-15_"}, {control::add_position, "0"}}, {}, {},
          {{control::add_position_spin, 0}}}},
        {"add from the right, below the bound", "a,%,*.none,x,-5,right", control::add_timer,
         {{{control::search_pattern, "*.none"}, {control::add_text, "x"}, {control::add_position, "0"}}, {{control::add_counting, 1}}, {},
          {{control::add_position_spin, 0}}}},
        {"number", "n,%,*.none,3,0,l,y,5", control::number_timer,
         {{{control::search_pattern, "*.none"}, {control::number_digits, "3"}, {control::number_position, "0"}, {control::number_start, "5"}},
          {},
          {{control::number_replace_old, true}},
          {{control::number_digits_spin, 3}, {control::number_position_spin, 0}, {control::number_start_spin, 5}}}},
        {"number clamped", "n,%,*.none,9,300,r,n,40000", control::number_timer,
         {{{control::search_pattern, "*.none"}, {control::number_digits, "6"}, {control::number_position, "254"}, {control::number_start, "32767"}},
          {{control::number_counting, 1}},
          {},
          {{control::number_digits_spin, 6}, {control::number_position_spin, 254}, {control::number_start_spin, 32767}}}},
        {"exchange", "e,%,*.none,IMG_,Holiday_", control::exchange_timer,
         {{{control::search_pattern, "*.none"}, {control::exchange_text, "IMG_"}, {control::exchange_with, "Holiday_"}}, {}, {}, {}}},
    };
    for (const FillCase& c : cases) {
        // Restores the start directory so one case's run cannot change where the next resolves
        // paths.
        ASSERT_EQ(chdir(start_directory.c_str()), 0);
        // A fresh box script and empty exit codes keep each case's counts its own.
        boxes = ScriptedMessageBoxes();
        exit_codes.clear();
        std::string line = c.fields;
        // Replaces the single '%' with the photos path; find would return npos on a line without
        // one.
        line.replace(line.find('%'), 1, photos);

        MainWindow& w = start(line);
        // Armed: the page's timer alone is on; its first tick comes from the event loop.
        EXPECT_EQ(active_timers(), std::vector<std::string>{std::string(c.timer)}) << c.name;
        // The letter is the line's first character, so "delete,..." also yields 'd'.
        EXPECT_EQ(w.session().automation_letter(), line[0]) << c.name;
        EXPECT_EQ(controls().directory(), photos) << c.name;
        expect_page(*program, c.page, c.name);

        // Runs the event loop up to 30 seconds until the timer's tick has run the operation and
        // requested the end.
        ASSERT_TRUE(wait_for_end()) << c.name;
        // Exactly one end request, with code 1, even though nothing was renamed.
        EXPECT_EQ(exit_codes, std::vector<int>{1}) << c.name;
        EXPECT_TRUE(boxes.shown.empty()) << c.name;
        EXPECT_TRUE(active_timers().empty()) << c.name;
        // Nothing matched: no undo file, and the fields are as the fill left them.
        EXPECT_FALSE(file_exists(w.working_files().undo_file_path)) << c.name;
        expect_page(*program, c.page, c.name);
        // Destroys the window so the next case starts a new one.
        program.reset();
    }
}

TEST_F(AutomationWindow, TimerRunsTheOperationInTheCurrentDirectoryWhenTheFieldIsEmpty)
{
    dir.write("photos/a1.txt", "1");
    dir.write("photos/A2.TXT", "2");
    dir.write("photos/a3.jpg", "3");
    dir.enter("photos");
    // The empty second field makes the run use the current directory, entered just above.
    MainWindow& w = start("e,,*.txt,a,b");
    EXPECT_EQ(controls().directory(), photos);
    ASSERT_TRUE(wait_for_end());
    EXPECT_EQ(exit_codes, std::vector<int>{1});
    EXPECT_TRUE(boxes.shown.empty());
    // Both "a1.txt" and "A2.TXT" match "*.txt" and have their "a"/"A" exchanged for "b", so
    // matching ignores case; "a3.jpg" is untouched.
    EXPECT_EQ(dir.names("photos"), (std::vector<std::string>{"a3.jpg", "b1.txt", "b2.TXT"}));
    EXPECT_TRUE(file_exists(w.working_files().undo_file_path));
}

TEST_F(AutomationWindow, NumberThatIsNoNumberLeavesTheWindowInTheFailedFillState)
{
    dir.write("photos/b.txt", "b");
    dir.write("photos/a.txt", "a");
    // "abc" stands where the delete position's integer is expected.
    MainWindow& w = start("d," + photos + ",*.*,abc,l,2,r");

    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, kErrorDisplayTitle);
    EXPECT_EQ(boxes.shown[0].text, "'abc' is not a valid integer value");
    EXPECT_EQ(boxes.shown[0].buttons, Buttons::Ok);
    EXPECT_TRUE(active_timers().empty());
    EXPECT_EQ(w.session().automation_letter(), 'd');
    EXPECT_EQ(controls().directory(), photos);
    // Everything else keeps its start value; the bad text stays in its field as typed.
    expect_page(*program, {{{control::delete_position, "abc"}}, {}, {}, {}}, "failed fill");
    EXPECT_TRUE(w.isVisible());

    // Go on another page: its defaults number the files, then the process ends, no done box.
    w.control_as<QPushButton>(control::go_number)->click();
    // After the user's Go in the failed session, the process end is still requested with code 1.
    EXPECT_EQ(exit_codes, std::vector<int>{1});
    EXPECT_EQ(boxes.shown.size(), 1u);
    // Numbered in name order, a before b, although b.txt was written first.
    EXPECT_EQ(dir.names("photos"), (std::vector<std::string>{"01a.txt", "02b.txt"}));
    // Undo file layout: the directory, then each old name followed by its new name, every line
    // ending in CRLF.
    EXPECT_EQ(test::read_file(w.working_files().undo_file_path),
              photos + "\r\na.txt\r\n01a.txt\r\nb.txt\r\n02b.txt\r\n");
}

TEST_F(AutomationWindow, MissingDirectoryLeavesTheWindowInTheFailedFillState)
{
    MainWindow& w = start("e," + dir / "NoSuchDir" + ",*.txt,a,b");

    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, kErrorDisplayTitle);
    EXPECT_NE(boxes.shown[0].text.find("NoSuchDir"), std::string::npos) << boxes.shown[0].text;
    EXPECT_TRUE(active_timers().empty());
    EXPECT_EQ(w.session().automation_letter(), 'e');
    // The unusable directory is not put into the field; it keeps the start directory.
    EXPECT_EQ(controls().directory(), start_directory);
    expect_page(*program, {}, "missing directory");

    // Closing asks nothing and removes the working files of earlier runs.
    const std::string folder = working_folder();
    for (const char* name : {"rename.tmp", "rename_undo.tmp", "rename_acdc_undo.tmp"})
        test::write_file(folder + "/" + name, "x\r\n");
    // Returns true without a question: the box count stays at the single error box.
    EXPECT_TRUE(w.close());
    EXPECT_EQ(boxes.shown.size(), 1u);
    // Of the working folder, named with the user id, only the lock file is left.
    EXPECT_EQ(dir.names("tmp/nimbrel-" + std::to_string(getuid())), std::vector<std::string>{"rename.lock"});
    // Closing here requests no process end.
    EXPECT_TRUE(exit_codes.empty());
}

TEST_F(AutomationWindow, UnfittingStringShowsTheUsageBoxAndTheWindowRunsInteractively)
{
    // Each line fails the expected form: an uppercase letter, a field too few, a trailing empty
    // field, a lone unknown letter, an overlong field and a field too many.
    const std::vector<std::string> lines = {
        "D," + photos + ",*.*,1,l,2,r",
        "d," + photos + ",*.*,1,l,2",
        "e," + photos + ",*.*,a,b,",
        "x",
        "e," + photos + ",*.*,a," + std::string(2100, 'b'),
        "n," + photos + ",*.*,3,0,l,y,5,9",
    };
    for (const std::string& line : lines) {
        // Truncated so the 2100-character line stays readable in failure messages.
        const std::string context = line.substr(0, 40);
        boxes = ScriptedMessageBoxes();
        MainWindow& w = start(line);
        ASSERT_EQ(boxes.shown.size(), 1u) << context;
        EXPECT_EQ(boxes.shown[0].title, "Usage") << context;
        EXPECT_EQ(boxes.shown[0].buttons, Buttons::Ok) << context;
        EXPECT_FALSE(w.session().automated()) << context;
        EXPECT_TRUE(active_timers().empty()) << context;
        EXPECT_EQ(controls().directory(), start_directory) << context;
        expect_page(*program, {}, context);

        // Interactive: the close asks its question, and Cancel keeps the window.
        boxes.answers = {Answer::Cancel};
        EXPECT_FALSE(w.close()) << context;
        ASSERT_EQ(boxes.shown.size(), 2u) << context;
        EXPECT_EQ(boxes.shown[1].title, kCloseTitle) << context;
        // Resets the window so each line starts a new one.
        program.reset();
    }
    EXPECT_TRUE(exit_codes.empty());
}

TEST_F(AutomationWindow, NoArgumentStringIsAnInteractiveStart)
{
    // The empty string starts the window interactively with no box shown.
    MainWindow& w = start("");
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(w.session().automated());
    EXPECT_TRUE(active_timers().empty());
    expect_page(*program, {}, "no argument string");
}

} // namespace
} // namespace nimbrel
