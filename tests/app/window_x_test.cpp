// The real window on a real X server with a window manager, worked by the keyboard as a
// user works it: Alt+E, F1, Ctrl+Enter and Ctrl+Z on a folder of photos named by their
// date, the window resized and maximised, and at QT_SCALE_FACTOR=1.5 on a screen 800 pixels
// high the whole window on the screen. Each step leaves a screenshot in the test area's
// "screenshots" folder, to be looked at.
#include "media_files.h"
#include "program.h"
#include "test_dir.h"
#include "x_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <functional>
#include <regex>
#include <sys/stat.h>
#include <thread>

namespace nimbrel::test {
namespace {

constexpr const char* kMainTitle = "Brasquil's Nimbrel 1.2";

// Where a window stands: its client area and the frame the window manager gave it.
struct Placed {
    int x = 0, y = 0, width = 0, height = 0;
    int left = 0, right = 0, top = 0, bottom = 0; // the frame's sides

    int frame_left() const { return x - left; }
    int frame_top() const { return y - top; }
    int frame_right() const { return x + width + right; } // one past
    int frame_bottom() const { return y + height + bottom; }
};

bool wait_until(const std::function<bool()>& done, int timeout_ms = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// A word the shell takes as it stands.
std::string shell_quoted(const std::string& text)
{
    return "'" + std::regex_replace(text, std::regex("'"), R"('\'')") + "'";
}

int number_after(const std::string& text, const std::string& label)
{
    const std::size_t at = text.find(label);
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + label.size());
}

class RealWindow : public ::testing::Test {
protected:
    void start_display(const std::string& screen)
    {
        x = std::make_unique<XServer>(screen);
        if (!x->available())
            GTEST_SKIP() << "Xvfb is missing: bash scripts/install-deps.sh --test installs it";
        if (!x->start_window_manager(dir.make_dir("home"))) {
            if (x->output_of("command -v openbox").empty())
                GTEST_SKIP() << "openbox is missing: bash scripts/install-deps.sh --test installs it";
            FAIL() << "openbox did not take the screen of " << x->display();
        }
        shots = test_root() + "/screenshots";
        mkdir(shots.c_str(), 0755);
    }

    void start_program(std::vector<std::string> arguments, std::map<std::string, std::optional<std::string>> extra = {})
    {
        const std::string runtime = dir.make_dir("runtime");
        chmod(runtime.c_str(), 0700);
        ProgramCall call;
        call.arguments = std::move(arguments);
        call.environment = {{"DISPLAY", x->display()},       {"QT_QPA_PLATFORM", std::string("xcb")},
                            {"TMPDIR", dir.make_dir("tmp")}, {"XDG_RUNTIME_DIR", runtime},
                            {"HOME", dir / "home"},          {"WAYLAND_DISPLAY", std::nullopt}};
        for (auto& [name, value] : extra)
            call.environment[name] = value;
        call.timeout_ms = 5000;
        program = std::make_unique<RunningProgram>(call);
        ASSERT_TRUE(wait_until([&] { return !(main = visible_window(kMainTitle)).empty(); }, 20000))
            << "the window did not show";
        x->output_of("xdotool windowactivate --sync " + main);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }

    void TearDown() override
    {
        if (program) {
            program->kill(SIGTERM);
            program->wait();
        }
    }

    // The id of a visible window of that exact name; empty when there is none.
    std::string visible_window(const std::string& title) const
    {
        const std::string pattern = "^" + std::regex_replace(title, std::regex(R"([.?()\[\]])"), R"(\$&)") + "$";
        const std::string ids = x->output_of("xdotool search --onlyvisible --name " + shell_quoted(pattern));
        return ids.substr(0, ids.find('\n'));
    }

    void keys(const std::string& names)
    {
        x->output_of("xdotool key --delay 80 " + names);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }

    void type(const std::string& text)
    {
        x->output_of("xdotool type --delay 40 " + shell_quoted(text));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }

    void screenshot(const std::string& name) { x->output_of("import -window root " + shots + "/" + name + ".png"); }

    // The part of the screen the windows' frames cover, and a margin around it.
    void screenshot_of(const std::string& name, const std::vector<Placed>& windows)
    {
        int left = 1 << 20, top = 1 << 20, right = 0, bottom = 0;
        for (const Placed& p : windows) {
            left = std::min(left, p.frame_left() - 8);
            top = std::min(top, p.frame_top() - 8);
            right = std::max(right, p.frame_right() + 8);
            bottom = std::max(bottom, p.frame_bottom() + 8);
        }
        left = std::max(left, 0);
        top = std::max(top, 0);
        x->output_of("import -window root -crop " + std::to_string(right - left) + "x" + std::to_string(bottom - top) +
                     "+" + std::to_string(left) + "+" + std::to_string(top) + " +repage " + shots + "/" + name +
                     ".png");
    }

    Placed placed(const std::string& window) const
    {
        Placed p;
        const std::string info = x->output_of("xwininfo -id " + window);
        p.x = number_after(info, "Absolute upper-left X:");
        p.y = number_after(info, "Absolute upper-left Y:");
        p.width = number_after(info, "Width:");
        p.height = number_after(info, "Height:");
        const std::string extents = x->output_of("xprop -id " + window + " _NET_FRAME_EXTENTS");
        std::sscanf(extents.c_str() + std::min(extents.size(), extents.find('=') + 1), "%d, %d, %d, %d", &p.left,
                    &p.right, &p.top, &p.bottom);
        return p;
    }

    // Answers every box the program shows (done, error) with Return.
    void answer_boxes(const std::string& shot = "")
    {
        for (int box = 0; box < 4; ++box) {
            std::string shown;
            if (!wait_until(
                    [&] {
                        shown = visible_window("Program-Message");
                        if (shown.empty())
                            shown = visible_window("There was an error !");
                        return !shown.empty();
                    },
                    box == 0 ? 10000 : 800))
                break;
            if (box == 0 && !shot.empty())
                screenshot(shot);
            x->output_of("xdotool windowactivate --sync " + shown);
            keys("Return");
        }
        x->output_of("xdotool windowactivate --sync " + main);
    }

    std::vector<std::string> photo_names() const { return dir.names("photos"); }

    TestDir dir;
    std::unique_ptr<XServer> x;
    std::unique_ptr<RunningProgram> program;
    std::string main;
    std::string shots;
};

TEST_F(RealWindow, KeysWorkTheTemplatePageAndTheWindowGrowsAndIsMaximised)
{
    // Room beside the window for the preview.
    ASSERT_NO_FATAL_FAILURE(start_display("1920x1080x24"));
    if (IsSkipped())
        return;
    dir.make_dir("photos");
    write_photo(dir / "photos/IMG_0001.JPG", PhotoKind::Jpeg, {{"Exif.Photo.DateTimeOriginal", "2026:07:01 10:00:00"}});
    write_photo(dir / "photos/IMG_0002.JPG", PhotoKind::Jpeg, {{"Exif.Photo.DateTimeOriginal", "2026:07:01 10:00:00"}});
    write_photo(dir / "photos/IMG_0003.JPG", PhotoKind::Jpeg, {{"Exif.Photo.DateTimeOriginal", "2026:07:02 08:15:30"}});
    write_photo(dir / "photos/IMG_0004.JPG", PhotoKind::Jpeg, {{"Exif.Photo.DateTimeOriginal", "2026:07:02 08:20:05"}});
    const std::vector<std::string> before = photo_names();
    const std::vector<std::string> by_date = {"20260701_100000-1.jpg", "20260701_100000.jpg", "20260702_081530.jpg",
                                              "20260702_082005.jpg"};
    ASSERT_NO_FATAL_FAILURE(start_program({dir / "photos"}));
    screenshot("01-first-size");

    // From the drive box, which has the focus, Tab reaches the page tabs; Right turns to the
    // Template page, Tab to its field.
    keys("Tab Tab Tab Tab Right Tab");
    type("{taken:%Y%m%d_%H%M%S}{c}.{ext|lower}");
    screenshot_of("02-template-page", {placed(main)});
    // A key sent right after xdotool's `type` (which maps keys of its own for the braces) is
    // now and then lost: F1 gets a second chance.
    bool helped = false;
    for (int tries = 0; tries < 2 && !helped; ++tries) {
        keys("F1");
        helped = wait_until([&] { return !visible_window("Help: Template").empty(); }, 4000);
    }
    ASSERT_TRUE(helped) << "F1 shows no help";
    screenshot("03-help-template");
    keys("Escape");
    EXPECT_TRUE(wait_until([&] { return visible_window("Help: Template").empty(); })) << "Escape leaves the help";

    // Alt+E opens the Extra menu; P in it opens the preview beside the window.
    x->output_of("xdotool windowactivate --sync " + main);
    keys("alt+e");
    screenshot("04-extra-menu");
    keys("p");
    std::string preview;
    ASSERT_TRUE(wait_until([&] { return !(preview = visible_window("Preview new names")).empty(); }))
        << "Alt+E, P opens no preview";
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const Placed window_place = placed(main);
    const Placed preview_place = placed(preview);
    screenshot_of("05-template-and-preview", {window_place, preview_place});
    EXPECT_TRUE(preview_place.frame_left() >= window_place.frame_right() ||
                preview_place.frame_right() <= window_place.frame_left())
        << "on a wide screen the preview stands beside the window, not over it";
    EXPECT_EQ(photo_names(), before) << "the preview renames nothing";

    // Ctrl+Enter in the template's field presses Go; Ctrl+Z right after undoes the renames.
    x->output_of("xdotool windowactivate --sync " + main);
    keys("ctrl+Return");
    answer_boxes("06-done");
    EXPECT_EQ(photo_names(), by_date);
    keys("ctrl+z");
    answer_boxes();
    EXPECT_EQ(photo_names(), before);
    // Alt+E and the undo item's letter do the same.
    keys("ctrl+KP_Enter");
    answer_boxes();
    EXPECT_EQ(photo_names(), by_date);
    keys("alt+e u");
    answer_boxes();
    EXPECT_EQ(photo_names(), before);

    // The window takes a size the window manager gives it, and the whole screen maximised.
    x->output_of("xdotool windowsize --sync " + main + " 1100 700");
    ASSERT_TRUE(wait_until([&] {
        const Placed p = placed(main);
        return p.width == 1100 && p.height == 700;
    })) << "the window keeps its size";
    screenshot("07-resized");
    const Placed grown = placed(main);
    x->output_of("xdotool mousemove " + std::to_string(grown.x + grown.width / 2) + " " +
                 std::to_string(grown.y - grown.top / 2) + " click --repeat 2 --delay 80 1");
    EXPECT_TRUE(wait_until([&] {
        return x->output_of("xprop -id " + main + " _NET_WM_STATE").find("MAXIMIZED_HORZ") != std::string::npos;
    })) << "a double click on the title does not maximise it";
    EXPECT_TRUE(wait_until([&] {
        const Placed p = placed(main);
        return p.width + p.left + p.right == 1920 && p.height + p.top + p.bottom == 1080;
    })) << "maximised, it does not take the screen";
    screenshot("08-maximised");
}

TEST_F(RealWindow, FilesGivenAsAFileManagerGivesThemAreRenamedAloneInTheirOwnFolders)
{
    ASSERT_NO_FATAL_FAILURE(start_display("1280x800x24"));
    if (IsSkipped())
        return;
    for (const char* folder : {"card", "card/100CANON", "card/101CANON"})
        dir.make_dir(folder);
    for (const char* name : {"card/100CANON/IMG_0001.JPG", "card/100CANON/IMG_0002.JPG", "card/101CANON/IMG_0003.JPG"})
        dir.write(name, name);
    ASSERT_NO_FATAL_FAILURE(start_program({dir / "card/100CANON/IMG_0001.JPG", dir / "card/101CANON/IMG_0003.JPG"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    screenshot("10-picked-files");

    keys("Tab Tab Tab Tab Right Tab");
    type("{folder}_{name}{.ext}");
    screenshot("11-picked-template");
    keys("ctrl+Return");
    answer_boxes("12-picked-done");
    EXPECT_EQ(names_in(dir / "card/100CANON"), (std::vector<std::string>{"100CANON_IMG_0001.JPG", "IMG_0002.JPG"}));
    EXPECT_EQ(names_in(dir / "card/101CANON"), (std::vector<std::string>{"101CANON_IMG_0003.JPG"}));
}

TEST_F(RealWindow, AtScaleOneAndAHalfOnAScreen800PixelsHighTheWholeWindowIsOnTheScreen)
{
    ASSERT_NO_FATAL_FAILURE(start_display("1280x800x24"));
    if (IsSkipped())
        return;
    dir.make_dir("photos");
    dir.write("photos/IMG_0001.JPG", "1");
    ASSERT_NO_FATAL_FAILURE(start_program({dir / "photos"}, {{"QT_SCALE_FACTOR", std::string("1.5")}}));
    // The window manager frames it at once; give it time to settle.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    screenshot("09-scale-1.5");
    const Placed p = placed(main);
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y) + " " + std::to_string(p.width) + "x" +
                 std::to_string(p.height));
    EXPECT_GT(p.top, 0) << "the window manager gave it no title bar";
    EXPECT_GE(p.x - p.left, 0);
    EXPECT_GE(p.y - p.top, 0) << "the title bar is above the screen";
    EXPECT_LE(p.x + p.width + p.right, 1280);
    EXPECT_LE(p.y + p.height + p.bottom, 800) << "the window's bottom is below the screen";
    // Not shrunk further than it must: the screen's height is used but for a little.
    EXPECT_GE(p.height + p.top + p.bottom, 800 - 60);
}

} // namespace
} // namespace nimbrel::test
