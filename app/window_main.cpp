// The window program, started by the program's entry when a display can be reached:
// checks the private temporary folder, then runs the main window.
#include "main_window.h"
#include "window_presets.h"
#include "window_program.h"

#include "automation/pair_output.h"
#include "automation/program_options.h"
#include "automation/terminal_run.h"
#include "platform/display.h"

#include "platform/error_display.h"
#include "platform/errors.h"
#include "platform/exit_codes.h"
#include "platform/file_ops.h"
#include "platform/standard_streams.h"
#include "platform/stop_signals.h"
#include "platform/temp_dir.h"
#include "gui/nimbrel_application.h"
#include "gui/qt_message_boxes.h"

#include <QGuiApplication>
#include <QIcon>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool invisible(const QString& platform) { return platform == "offscreen" || platform == "minimal"; }

// The folder is refused before any window exists. The message goes to stderr as well,
// and the box is left out where nobody could see or answer it.
int refuse_start(const nimbrel::PlatformError& error)
{
    std::fprintf(stderr, "nimbrel: %s\n", error.what());
    std::fflush(stderr);
    if (!invisible(QGuiApplication::platformName())) {
        nimbrel::QtMessageBoxes boxes;
        nimbrel::ErrorDisplay(boxes).show(error);
    }
    return nimbrel::kExitRun;
}

// Qt's complaint about a display it could not reach, before it falls back: the program
// says what it does instead.
void quiet_about_displays(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (context.category && QByteArray(context.category).startsWith("qt.qpa"))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

} // namespace

int main(int argc, char** argv)
{
    if (!nimbrel::open_closed_standard_streams())
        return nimbrel::kExitRun;
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    nimbrel::install_stop_signals();
    const nimbrel::ProgramOptions options = nimbrel::read_options(argc, argv);
    if (!options.wants_window())
        return nimbrel::exit_code_after_signals(nimbrel::run_from_terminal(options));
    nimbrel::TerminalRun terminal;
    terminal.verbose = options.verbose;
    terminal.clocks = options.clocks;
    terminal.companions = !options.no_companions;
    terminal.order = nimbrel::read_file_order(options.order).value_or(nimbrel::FileOrder());
    terminal.subfolders = options.subfolders;
    terminal.format = options.null_records ? nimbrel::PairFormat::NulRecords : nimbrel::PairFormat::Lines;
    std::string command_line = options.argument_string;
    // Started from the desktop menu: the last window's folder, page and pattern. A folder
    // given, or a folder gone since, opens as a plain start does.
    nimbrel::LastWindow last;
    const bool restore = nimbrel::enter_last_window(options, last);
    if (!options.folder.empty()) {
        command_line.clear();
        try {
            nimbrel::change_directory(options.folder);
        } catch (const nimbrel::PlatformError& error) {
            std::fprintf(stderr, "nimbrel: %s\n", error.what());
        }
    }

    // A display that answered the entry's knock may still refuse Qt: then Qt falls back to
    // a platform nobody can see instead of aborting, and the run goes on without a window.
    const bool platform_named = std::getenv("QT_QPA_PLATFORM") != nullptr;
    if (!platform_named) {
        const nimbrel::Display display = nimbrel::find_display();
        setenv("QT_QPA_PLATFORM", display == nimbrel::Display::Wayland ? "wayland;xcb;offscreen" : "xcb;offscreen",
               1);
        qInstallMessageHandler(quiet_about_displays);
    }

    // Qt sees none of them: "-style" or "-platform" in a field must stay text.
    int qt_argc = 1;
    char* qt_argv[] = {argv[0], nullptr};
    nimbrel::NimbrelApplication app(qt_argc, qt_argv);
    qInstallMessageHandler(nullptr);
    if (!platform_named && invisible(QGuiApplication::platformName()))
        return nimbrel::exit_code_after_signals(nimbrel::run_without_window(command_line, terminal));
    // The window class stays "nimbrel", whatever the executable is called: the desktop
    // entry's StartupWMClass names it.
    QCoreApplication::setApplicationName("nimbrel");
    QGuiApplication::setDesktopFileName("nimbrel");
    QApplication::setWindowIcon(QIcon(":/icons/nimbrel.png"));

    try {
        try {
            nimbrel::private_temp_dir();
        } catch (const nimbrel::PlatformError& error) {
            return refuse_start(error);
        }
        nimbrel::ProgramHooks hooks;
        hooks.echo_boxes = !command_line.empty();  // an automated run tells its terminal too
        hooks.clocks = options.clocks;
        hooks.companions = !options.no_companions;
        hooks.order = terminal.order;
        hooks.subfolders = options.subfolders;
        hooks.picked = options.picked;
        nimbrel::WindowProgram program(command_line, hooks);
        if (restore)
            program.presets().restore(last);
        // A verbose run lists its renames on stdout as the terminal run does.
        nimbrel::PairOutput output(stdout, terminal.format, true);
        bool output_told = false;
        if (options.verbose)
            program.session().renamed = [&](const std::string& old_name, const std::string& new_name) {
                if (!output.pair(old_name, new_name) && !output_told) {
                    std::fprintf(stderr, "nimbrel: %s; the run goes on\n", output.failure_text().c_str());
                    output_told = true;
                }
            };
        app.set_error_boxes(&program.boxes());
        program.window().show();
        const int code = app.exec();
        app.set_error_boxes(nullptr);
        return code;
    } catch (const nimbrel::PlatformError& error) {
        app.set_error_boxes(nullptr);
        nimbrel::QtMessageBoxes boxes;
        nimbrel::ErrorDisplay(boxes).show(error);
        return nimbrel::kExitDone;
    }
}
