// Camera clock corrections: their form, as the dialog, the settings file and --clock give
// them, and their keeping in the user's settings folder.
#include "engine/template/clock_corrections.h"

#include "test_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace nimbrel {
namespace {

TEST(ClockCorrections, EachFormAgainstTheTableOfCases)
{
    // Each case gives the text, the model (null where the text must be refused), the seconds, and
    // the shown offset or a piece of the error. Spaces around '=' are dropped; "-0:05" counts as
    // minutes and is shown as "-0:05:00"; the last '=' splits model from offset; "+2 3:04:05" is
    // 2*86400 + 3*3600 + 4*60 + 5 = 183845 seconds. A sign is required, hours must stay below 24,
    // and minutes and seconds below 60 with two digits.
    const struct {
        const char* text;
        const char* model;  // null: refused
        long long seconds;
        const char* shown;  // offset_text, or a part of the error
    } cases[] = {
        {"Canon EOS 80D=+1:00:00", "Canon EOS 80D", 3600, "+1:00:00"},
        {"Pixel 7=-0:00:30", "Pixel 7", -30, "-0:00:30"},
        {"Pixel 7 = -0:05", "Pixel 7", -300, "-0:05:00"},
        {"E-M1=+2 3:04:05", "E-M1", 2 * 86400 + 3 * 3600 + 4 * 60 + 5, "+2 3:04:05"},
        {"Model=With=Equals=+0:01", "Model=With=Equals", 60, "+0:01:00"},
        {"Canon EOS 80D=1:00:00", nullptr, 0, "\"1:00:00\" is no offset for Canon EOS 80D"},
        {"Canon EOS 80D=+1:0", nullptr, 0, "is no offset"},
        {"Canon EOS 80D=+24:00", nullptr, 0, "is no offset"},
        {"Canon EOS 80D=+1:60", nullptr, 0, "is no offset"},
        {"Canon EOS 80D=+1:00:5", nullptr, 0, "is no offset"},
        {"Canon EOS 80D=+1 hour", nullptr, 0, "is no offset"},
        {"=+1:00", nullptr, 0, "names no camera model"},
        {"Canon EOS 80D", nullptr, 0, "is no clock correction"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ClockCorrection made;
        std::string error;
        const bool parsed = ClockCorrections::parse_one(c.text, made, error);
        ASSERT_EQ(parsed, c.model != nullptr) << error;
        if (parsed) {
            EXPECT_EQ(made.model, c.model);
            EXPECT_EQ(made.seconds, c.seconds);
            EXPECT_EQ(ClockCorrections::offset_text(made.seconds), c.shown);
            // The note is the shown offset, then " for " and the model.
            EXPECT_EQ(std::string(made.note), std::string(c.shown) + " for " + c.model);
        } else {
            EXPECT_NE(error.find(c.shown), std::string::npos) << error;
        }
    }
}

TEST(ClockCorrections, KeptInTheSettingsFolderAndReadBack)
{
    test::TestDir dir;
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    // With the config home pointed at an empty test folder, loading finds no file, succeeds and
    // leaves the set empty.
    ClockCorrections none;
    ASSERT_TRUE(load_clock_corrections(none).ok());
    EXPECT_TRUE(none.empty());

    ClockCorrections clocks;
    std::string error;
    // Corrections are split at ';' or a line break, and a blank line is skipped; the second Canon
    // entry replaces the first in its place, ahead of Pixel 7.
    ASSERT_TRUE(ClockCorrections::parse("Canon EOS 80D=+1:00:00; Pixel 7=-0:00:30\n\nCanon EOS 80D=+0:30", clocks, error))
        << error;
    EXPECT_EQ(clocks.line(), "Canon EOS 80D=+0:30:00; Pixel 7=-0:00:30");  // the later one for a model
    ASSERT_TRUE(save_clock_corrections(clocks).ok());
    // Saved one correction per line, in nimbrel/camera-clocks under XDG_CONFIG_HOME.
    EXPECT_EQ(dir.read("config/nimbrel/camera-clocks"), "Canon EOS 80D=+0:30:00\nPixel 7=-0:00:30\n");
    ClockCorrections read;
    ASSERT_TRUE(load_clock_corrections(read).ok());
    EXPECT_EQ(read.text(), clocks.text());
    ASSERT_NE(read.find("Pixel 7"), nullptr);
    EXPECT_EQ(read.find("Pixel 7")->seconds, -30);
    EXPECT_EQ(read.find("pixel 7"), nullptr);  // the model as the photos name it, exactly

    // The second line has no '=', so loading fails, and the reason names the file and the
    // correction, counting from 1.
    dir.write("config/nimbrel/camera-clocks", "Pixel 7=-0:00:30\nPixel 8 soon\n");
    const Status broken = load_clock_corrections(read);
    EXPECT_FALSE(broken.ok());
    EXPECT_NE(broken.reason().find("camera-clocks, correction 2: \"Pixel 8 soon\" is no clock correction"),
              std::string::npos)
        << broken.reason();
    ::setenv("XDG_CONFIG_HOME", (test::test_root() + "/xdg-config").c_str(), 1);
}

} // namespace
} // namespace nimbrel
