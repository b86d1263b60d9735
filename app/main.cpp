// The program's entry: checks the private temporary folder, then runs the main window.
#include "main_window.h"
#include "window_program.h"

#include "platform/error_display.h"
#include "platform/errors.h"
#include "platform/temp_dir.h"
#include "platform/widgets/nimbrel_application.h"
#include "platform/widgets/qt_message_boxes.h"

#include <QGuiApplication>
#include <QIcon>
#include <cstdio>
#include <string>

namespace {

// The folder is refused before any window exists. The message goes to stderr as well,
// and the box is left out where nobody could see or answer it.
int refuse_start(const nimbrel::PlatformError& error)
{
    std::fprintf(stderr, "nimbrel: %s\n", error.what());
    std::fflush(stderr);
    const QString platform = QGuiApplication::platformName();
    if (platform != "offscreen" && platform != "minimal") {
        nimbrel::QtMessageBoxes boxes;
        nimbrel::ErrorDisplay(boxes).show(error);
    }
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // The arguments after the program's name, joined with one blank, are the argument
    // string of the automation.
    std::string command_line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            command_line += ' ';
        command_line += argv[i];
    }

    // Qt sees none of them: "-style" or "-platform" in a field must stay text.
    int qt_argc = 1;
    char* qt_argv[] = {argv[0], nullptr};
    nimbrel::NimbrelApplication app(qt_argc, qt_argv);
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
        nimbrel::WindowProgram program(command_line);
        app.set_error_boxes(&program.boxes());
        program.window().show();
        const int code = app.exec();
        app.set_error_boxes(nullptr);
        return code;
    } catch (const nimbrel::PlatformError& error) {
        app.set_error_boxes(nullptr);
        nimbrel::QtMessageBoxes boxes;
        nimbrel::ErrorDisplay(boxes).show(error);
        return 0;
    }
}
