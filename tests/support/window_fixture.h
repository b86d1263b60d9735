#pragma once
// A main window in a test folder of its own: TMPDIR inside it, boxes answered by a
// script, the end of the process recorded, the drive roots and today's date given.
// Test binaries that include it link the window's library.
#include "app/main_window.h"
#include "app/window_controls.h"
#include "app/window_program.h"

#include "test_dir.h"

#include "platform/file_ops.h"
#include "platform/message_box.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace nimbrel::test {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QApplication::setQuitOnLastWindowClosed(false);
        tmp = dir.make_dir("tmp");
        tmpdir_.set(tmp);
        work = dir.make_dir("work");
        dir.enter("work");
    }

    void TearDown() override { program.reset(); }

    MainWindow& start(const std::string& line = "")
    {
        ProgramHooks hooks;
        hooks.boxes = &boxes;
        hooks.end_process = [this](int code) { exit_codes.push_back(code); };
        hooks.drive_roots = [this] { return drive_roots; };
        hooks.today = today;
        hooks.progress_delay_ms = progress_delay_ms;
        hooks.picked = picked_files;
        program = std::make_unique<WindowProgram>(line, hooks);
        program->window().show();
        return program->window();
    }

    // The window's fields as the engine sees them.
    WindowControls& controls() { return program->controls(); }

    std::string working_folder() const { return tmp + "/nimbrel-" + std::to_string(getuid()); }

    TestDir dir;
    std::string tmp;
    std::string work;
    std::vector<std::string> drive_roots{"/"};
    std::function<CalendarDate()> today;  // empty: the real date
    int progress_delay_ms = 500;
    std::vector<std::string> picked_files;  // the files given at the start (nimbrel FILE...)
    ScriptedMessageBoxes boxes;
    std::vector<int> exit_codes;
    std::unique_ptr<WindowProgram> program;

private:
    TmpdirScope tmpdir_;
};

} // namespace nimbrel::test
