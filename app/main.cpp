// The program's entry: options, then the argument string run without a window when an
// option asks for it or no display can be reached, else the window (a program of its own,
// so a run from a terminal loads nothing of Qt).
#include "automation/program_options.h"
#include "automation/terminal_run.h"
#include "platform/display.h"
#include "platform/exit_codes.h"
#include "platform/file_ops.h"
#include "platform/standard_streams.h"
#include "platform/status.h"
#include "platform/stop_signals.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>

#ifndef NIMBREL_WINDOW_FROM_BINDIR
#error "NIMBREL_WINDOW_FROM_BINDIR must name the window program relative to the installed binary"
#endif

namespace {

// Replaces this process by the window program (beside this one in the build tree, in
// libexec when installed). Returns only when it cannot be started.
nimbrel::Status start_window(char** argv)
{
    const std::string found = nimbrel::program_folder();
    const std::string folder = found.empty() ? "." : found;
    const std::string beside = folder + "/nimbrel-window";
    const std::string installed = folder + "/" + NIMBREL_WINDOW_FROM_BINDIR;
    argv[0] = const_cast<char*>("nimbrel");  // the window's class, as the desktop entry names it
    for (const std::string& program : {beside, installed})
        if (access(program.c_str(), X_OK) == 0) {
            execv(program.c_str(), argv);
            return nimbrel::Status::from_errno();
        }
    return nimbrel::Status::failure(ENOENT, installed + " is missing");
}

} // namespace

int main(int argc, char** argv)
{
    // Before any file is opened: no file of the program may become its stderr.
    if (!nimbrel::open_closed_standard_streams())
        return nimbrel::kExitRun;
    // A file-size limit makes a write fail with EFBIG, and a reader gone from stdout with
    // EPIPE, which the program reports, instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    nimbrel::install_stop_signals();

    const nimbrel::ProgramOptions options = nimbrel::read_options(argc, argv);
    if (options.wants_window() && nimbrel::can_show_windows(nimbrel::find_display())) {
        const nimbrel::Status started = start_window(argv);
        std::fprintf(stderr, "nimbrel: cannot start the window: %s\n", started.reason().c_str());
        if (options.argument_string.empty() || !options.folder.empty())
            return nimbrel::kExitUnfitting;
    }
    return nimbrel::exit_code_after_signals(nimbrel::run_from_terminal(options));
}
