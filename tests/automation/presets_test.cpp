// Presets from a terminal: an argument string without its DIRECTORY saved under a name in the
// user's settings folder, then run in any folder as that argument string would run; what
// cannot be saved or run is refused with its reason, exit code 2, and changes nothing.
#include "terminal_fixture.h"

#include "automation/command_line.h"

#include <cstdio>

namespace nimbrel::test {
namespace {

// Hides Terminal's run so each call gets XDG_CONFIG_HOME set to the test's config folder. The
// presets therefore live at config/nimbrel/presets, which saved() reads.
class Presets : public Terminal {
protected:
    ProgramResult run(std::vector<std::string> arguments) const
    {
        ProgramCall started = call(std::move(arguments));
        started.environment["XDG_CONFIG_HOME"] = config;
        return run_program(started);
    }

    std::string saved() const { return read_file(config + "/nimbrel/presets"); }

    // A member initializer runs after the Terminal base is built, so dir is ready when the folder
    // is made for each test.
    std::string config = dir.make_dir("config");
};

// Formats local_today() as YYYY-MM-DD; year 2026, month 7, day 1 gives "2026-07-01". Those 10
// characters and the NUL fit in the 16-byte buffer.
std::string today_text()
{
    const CalendarDate today = local_today();
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", today.year, today.month, today.day);
    return text;
}

TEST_F(Presets, SavedFromTheTerminalAndRunInTheDirectoryGiven)
{
    files({"IMG_0001.jpg", "IMG_0002.jpg", "notes.txt"});
    ProgramResult result = run({"--save-preset=holiday", "e,*.jpg,IMG,Trip"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    // Saved again under its name: in place of the first, the others kept in their order.
    result = run({"--save-preset=notes", "t,*.txt,{name|s/^n/N/|s/s$/s,1/}.{ext}"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    result = run({"--save-preset=dated", "a,*.txt,\\date_,0,l"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    result = run({"--save-preset=holiday", "e,*.jpg,IMG,Holiday"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    // The confirmation goes to standard error and repeats the argument string now saved.
    EXPECT_EQ(result.err, "nimbrel: the preset \"holiday\" is saved: e,*.jpg,IMG,Holiday\n");
    // One line per preset: its name, a tab, then its argument string.
    EXPECT_EQ(saved(), "holiday\te,*.jpg,IMG,Holiday\nnotes\tt,*.txt,{name|s/^n/N/|s/s$/s,1/}.{ext}\n"
                       "dated\ta,*.txt,\\date_,0,l\n");

    // The DIRECTORY comes after --preset; the dry run lists IMG -> Holiday and renames nothing.
    result = run({"--dry-run", "--preset=holiday", photos});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "IMG_0001.jpg -> Holiday_0001.jpg\nIMG_0002.jpg -> Holiday_0002.jpg\n");
    EXPECT_EQ(origins().count("IMG_0001.jpg"), 1u);

    // As its argument string runs: exit code 1 after an automated run.
    result = run({"--preset=holiday", photos});
    EXPECT_EQ(result.exit_code, 1) << result.err;
    // The comma stays the template's; the date is today's at the run, not at the save.
    result = run({"--batch", "--preset=notes", photos});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    result = run({"--batch", "--preset=dated", photos});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    // The notes preset turns "notes" into "Notes" and then "Notes,1". The dated preset then puts
    // today's date and an underscore in front of the whole name.
    EXPECT_EQ(origins(), (std::map<std::string, std::string>{{"Holiday_0001.jpg", "IMG_0001.jpg"},
                                                              {"Holiday_0002.jpg", "IMG_0002.jpg"},
                                                              {today_text() + "_Notes,1.txt", "notes.txt"}}));
}

TEST_F(Presets, WhatCannotBeSavedOrRunIsRefusedWithItsReasonAndChangesNothing)
{
    files({"IMG_0001.jpg"});
    ASSERT_EQ(run({"--save-preset=holiday", "e,*.jpg,IMG,Holiday"}).exit_code, 0);
    const std::string saved_before = saved();
    // A folder whose name holds a comma, for the last case.
    const std::string comma = dir.make_dir("a,b");
    struct Case {
        std::vector<std::string> arguments;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {{"--save-preset=x"}, "--save-preset needs the argument string to save (LETTER,SEARCHPATTERN,...)"},
        {{"--save-preset=", "e,*.jpg,a,b"}, "--save-preset needs a value: --save-preset=NAME"},
        {{"--clock=", "e,.,*.jpg,a,b"}, "--clock needs a value: --clock=MODEL=±[D ]H:MM[:SS]"},
        {{"--clock=Pixel 7=+25:00", "e,.,*.jpg,a,b"}, "--clock: "},
        {{"--save-preset=x", "e," + photos + ",*.jpg,a,b"},
         "cannot save the preset \"x\": \"e," + photos + ",*.jpg,a,b\" is not an argument string without its "
         "DIRECTORY: LETTER,SEARCHPATTERN,..."},
        {{"--save-preset=x", "q,*.jpg,a"},
         "cannot save the preset \"x\": \"q,*.jpg,a\" is not an argument string without its DIRECTORY: "
         "LETTER,SEARCHPATTERN,..."},
        {{"--save-preset=x", "--dry-run", "e,*.jpg,a,b"}, "--save-preset goes with no other option"},
        {{"--save-preset=a\tb", "e,*.jpg,a,b"}, "cannot save the preset \"a\tb\": a preset's name cannot hold a control character"},
        {{"--preset=none", photos}, "there is no preset \"none\" in " + config + "/nimbrel/presets"},
        {{"--preset=holiday"}, "--preset needs the DIRECTORY to run in"},
        {{"--preset=holiday", "--undo"}, "--preset and --undo are two runs: give one of them"},
        {{"--preset=holiday", comma}, "the directory " + comma + " holds a comma, which the argument string cannot carry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        const ProgramResult result = run(c.arguments);
        ASSERT_TRUE(result.finished) << result.err;
        EXPECT_EQ(result.exit_code, 2) << result.err;
        // rfind at position 0 tests a prefix: the reason only has to start the first line, so the
        // "--clock: " case matches whatever detail follows it.
        EXPECT_EQ(lines_of(result.err).front().rfind("nimbrel: " + c.reason, 0), 0u) << result.err;
        EXPECT_EQ(saved(), saved_before);
        EXPECT_EQ(origins(), (std::map<std::string, std::string>{{"IMG_0001.jpg", "IMG_0001.jpg"}}));
    }
}

TEST_F(Presets, PresetsThatCannotBeReadAreSaidSoAndNeverOverwritten)
{
    files({"IMG_0001.jpg"});
    // A folder where the file must be: neither read nor replaced.
    dir.make_dir("config/nimbrel");
    dir.make_dir("config/nimbrel/presets");
    ProgramResult result = run({"--save-preset=holiday", "e,*.jpg,IMG,Holiday"});
    // Saving fails with exit code 1, while running a preset fails with exit code 2.
    EXPECT_EQ(result.exit_code, 1) << result.err;
    EXPECT_NE(result.err.find("cannot save the preset \"holiday\": "), std::string::npos) << result.err;
    result = run({"--preset=holiday", photos});
    EXPECT_EQ(result.exit_code, 2) << result.err;
    EXPECT_EQ(lines_of(result.err).front().rfind("nimbrel: cannot read the presets " + config + "/nimbrel/presets: ", 0), 0u)
        << result.err;
    EXPECT_EQ(origins(), (std::map<std::string, std::string>{{"IMG_0001.jpg", "IMG_0001.jpg"}}));
}

} // namespace
} // namespace nimbrel::test
