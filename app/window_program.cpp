#include "window_program.h"

#include "main_window.h"

#include "automation/terminal_run.h"
#include "engine/rename_engine.h"
#include "gui/qt_message_boxes.h"
#include "undo/undo_commands.h"

#include <QCoreApplication>

namespace nimbrel {

WindowProgram::WindowProgram(const std::string& command_line, ProgramHooks hooks)
    : own_boxes_(hooks.boxes ? nullptr : std::make_unique<QtMessageBoxes>()),
      echo_(hooks.echo_boxes ? std::make_unique<TerminalBoxes>(stderr, hooks.boxes ? hooks.boxes : own_boxes_.get())
                             : nullptr),
      boxes_(echo_ ? echo_.get() : hooks.boxes ? hooks.boxes : own_boxes_.get())
{
    session_.end_process = hooks.end_process ? std::move(hooks.end_process) : [](int code) {
        QCoreApplication::exit(code);
    };
    window_ = std::make_unique<MainWindow>(command_line,
                                              WindowParts{session_, *boxes_, files_, std::move(hooks.drive_roots),
                                                                          hooks.progress_delay_ms});
    // Boxes parented to the window: closing one never ends the event loop.
    if (own_boxes_)
        own_boxes_->set_parent(window_.get());
    engine_ = std::make_unique<RenameEngine>(*window_, *boxes_, session_, files_);
    undo_ = std::make_unique<UndoCommands>(*window_, *boxes_, files_);
    automation_ = std::make_unique<CommandLineAutomation>(*window_, *boxes_, session_,
                                                          hooks.today ? std::move(hooks.today) : local_today);
    window_->attach(*engine_, *undo_, *automation_);
}

WindowProgram::~WindowProgram() = default;

} // namespace nimbrel
