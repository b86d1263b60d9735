#pragma once
// The program with its window: the parts that the program's entry makes (the session, the
// boxes, the working files, the engine, the undo and the automation), the main window and
// the engine's view of its fields, the About dialog and the preview; and what the window's
// Go buttons, timers and menu items do, each long command with its progress window.
#include "engine/file_order.h"
#include "automation/command_line.h"
#include "engine/history.h"
#include "engine/session.h"
#include "engine/working_files.h"
#include "platform/error_display.h"
#include "platform/picked_files.h"

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nimbrel {

class AboutDialog;
class HelpWindow;
class MainWindow;
class MessageBoxes;
class PreviewWindow;
class QtMessageBoxes;
class RenameEngine;
class UndoCommands;
class WatchedWork;
class WindowControls;
class WindowKeys;
class WindowPresets;
struct OperationDefinition;

// What a test (or a benchmark) may put in place of the real thing.
struct ProgramHooks {
    MessageBoxes* boxes = nullptr;                      // null: real boxes, parented to the window
    std::function<CalendarDate()> today;                // null: local_today
    std::function<void(int)> end_process;               // null: QCoreApplication::exit
    std::function<std::vector<std::string>()> drive_roots;  // null: the mounted volumes
    bool echo_boxes = false;  // every box's text to stderr as well
    // The Template page's settings from the options: --clock corrections (beside the kept
    // ones), --no-companions and --order.
    std::vector<std::string> clocks;
    bool companions = true;
    FileOrder order;
    bool subfolders = false;  // --subfolders
    int progress_delay_ms = 500;  // how long a run works before its progress window shows
    // nimbrel FILE...: the files the window opens on, as given.
    std::vector<std::string> picked;
};

class WindowProgram {
public:
    explicit WindowProgram(const std::string& command_line, ProgramHooks hooks = {});
    ~WindowProgram();
    WindowProgram(const WindowProgram&) = delete;
    WindowProgram& operator=(const WindowProgram&) = delete;

    MainWindow& window() { return *window_; }
    WindowControls& controls() { return *controls_; }
    MessageBoxes& boxes() { return *boxes_; }
    Session& session() { return session_; }
    AboutDialog& about_dialog() { return *about_; }
    WindowPresets& presets() { return *presets_; }
    // Null until "Preview new names" is first chosen.
    PreviewWindow* preview_window() { return preview_.get(); }
    // Null until the help is first asked for.
    HelpWindow* help_window() { return help_.get(); }

private:
    void connect_commands();
    void on_first_show();
    void go(const OperationDefinition& operation);
    void on_undo();
    void on_convert_description();
    void on_preview();
    void on_history();
    void on_about();
    void on_help();
    void show_help_of_page_in_front();
    // The Template page's camera clocks: the kept ones with those of the options at start,
    // and the dialog that edits and keeps them.
    void show_clocks(const std::vector<std::string>& given);
    void on_clocks();
    // The files given at the start: those that can be renamed become the window's, the
    // others are told in one box.
    void pick_given();
    // `files` (some) as the window's picked files.
    void pick(std::shared_ptr<const PickedFiles> files);
    // The picked files under the names `renames` gave them (old -> new, or back).
    void follow_renames(const std::vector<std::pair<std::string, std::string>>& renames, bool back);
    // Runs `command` of `work` with a progress window that says `what`.
    void watched(WatchedWork& work, const QString& what, const std::function<void()>& command,
                 const QString& reading = {});

    std::string command_line_;
    std::vector<std::string> given_files_;
    // The last rename process's renames of picked files, for an undo to follow back.
    std::vector<std::pair<std::string, std::string>> picked_renames_;
    int progress_delay_ms_;
    Session session_;
    WorkingFiles files_;
    History history_ = History::of_user();
    std::unique_ptr<QtMessageBoxes> own_boxes_;
    std::unique_ptr<MessageBoxes> echo_;
    MessageBoxes* boxes_;
    ErrorDisplay error_display_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<WindowControls> controls_;
    std::unique_ptr<RenameEngine> engine_;
    std::unique_ptr<UndoCommands> undo_;
    std::unique_ptr<CommandLineAutomation> automation_;
    WindowKeys* keys_ = nullptr;  // the window's
    WindowPresets* presets_ = nullptr;  // owned by the window
    // Windows of the main window's: closed before it.
    std::unique_ptr<AboutDialog> about_;
    std::unique_ptr<PreviewWindow> preview_;
    std::unique_ptr<HelpWindow> help_;
};

} // namespace nimbrel
