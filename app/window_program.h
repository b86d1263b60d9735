#pragma once
// The program with its window: the parts that the program's entry makes (the session, the
// boxes, the working files, the engine, the undo and the automation) and the main window
// they are handed to.
#include "automation/command_line.h"
#include "engine/session.h"
#include "engine/working_files.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nimbrel {

class MainWindow;
class MessageBoxes;
class QtMessageBoxes;
class RenameEngine;
class UndoCommands;

// What a test (or a benchmark) may put in place of the real thing.
struct ProgramHooks {
    MessageBoxes* boxes = nullptr;                      // null: real boxes, parented to the window
    std::function<CalendarDate()> today;                // null: local_today
    std::function<void(int)> end_process;               // null: QCoreApplication::exit
    std::function<std::vector<std::string>()> drive_roots;  // null: the mounted volumes
    bool echo_boxes = false;  // every box's text to stderr as well
    int progress_delay_ms = 500;  // how long a run works before its progress window shows
};

class WindowProgram {
public:
    explicit WindowProgram(const std::string& command_line, ProgramHooks hooks = {});
    ~WindowProgram();
    WindowProgram(const WindowProgram&) = delete;
    WindowProgram& operator=(const WindowProgram&) = delete;

    MainWindow& window() { return *window_; }
    MessageBoxes& boxes() { return *boxes_; }
    Session& session() { return session_; }

private:
    Session session_;
    WorkingFiles files_;
    std::unique_ptr<QtMessageBoxes> own_boxes_;
    std::unique_ptr<MessageBoxes> echo_;
    MessageBoxes* boxes_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<RenameEngine> engine_;
    std::unique_ptr<UndoCommands> undo_;
    std::unique_ptr<CommandLineAutomation> automation_;
};

} // namespace nimbrel
