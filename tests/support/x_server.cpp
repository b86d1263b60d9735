#include "x_server.h"

#include "platform/display.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace nimbrel::test {

namespace {

// Displays from here on: tests that run side by side each start their own server, and a
// server that ends removes the socket path of its number even when a newer server took that
// number meanwhile. Numbers spread by process, never the lowest free one, keep them apart.
constexpr int kFirstDisplay = 200;
constexpr int kDisplaySpread = 700;
constexpr int kTries = 20;

// Starts Xvfb on display `number`; its process id, or -1 when it could not take the number.
pid_t start_server(int number, const std::string& screen)
{
    int ready_pipe[2];
    if (pipe2(ready_pipe, O_CLOEXEC) != 0)
        return -1;
    const std::string display = ":" + std::to_string(number);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(ready_pipe[1], 3);  // not close-on-exec: Xvfb writes its display number there once it listens
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        // -noreset: as a session's server, whose window manager stays connected. Alone, Xvfb
        // resets when its last client goes (the program's display probes), and hangs up on a
        // window that connects during the reset.
        execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", "3", "-noreset", "-nolisten", "tcp", "-screen", "0",
               screen.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ready_pipe[1]);
    if (pid < 0) {
        close(ready_pipe[0]);
        return -1;
    }
    // The number and a line feed once the server listens; end of file when it failed.
    std::string said;
    pollfd ready{ready_pipe[0], POLLIN, 0};
    while (poll(&ready, 1, 30000) > 0) {
        char c;
        const ssize_t n = read(ready_pipe[0], &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || c == '\n')
            break;
        said += c;
    }
    close(ready_pipe[0]);
    if (said != std::to_string(number)) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

} // namespace

XServer::XServer(const std::string& screen)
{
    const int first = kFirstDisplay + static_cast<int>(getpid() % kDisplaySpread);
    for (int i = 0; i < kTries && pid_ < 0; ++i) {
        const int number = first + i;
        pid_ = start_server(number, screen);
        if (pid_ < 0)
            continue;
        // Taken as the program takes it: a server no client reaches is no display.
        for (int tries = 0; tries < 100 && display_.empty(); ++tries) {
            if (nimbrel::x_display_reachable(":" + std::to_string(number)))
                display_ = ":" + std::to_string(number);
            else
                usleep(100000);
        }
    }
}

XServer::~XServer()
{
    if (window_manager_ > 0) {
        kill(window_manager_, SIGTERM);
        waitpid(window_manager_, nullptr, 0);
    }
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

bool XServer::shows_window(const std::string& title) const
{
    return !display_.empty() && output_of("xwininfo -root -tree").find(title) != std::string::npos;
}

std::string XServer::output_of(const std::string& command) const
{
    const std::string line = "DISPLAY=" + display_ + " " + command + " 2>/dev/null";
    std::FILE* listing = popen(line.c_str(), "r");
    if (!listing)
        return {};
    std::string text;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, listing))
        text.append(buffer, n);
    pclose(listing);
    return text;
}

bool XServer::start_window_manager(const std::string& home)
{
    if (display_.empty())
        return false;
    window_manager_ = fork();
    if (window_manager_ == 0) {
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        setenv("DISPLAY", display_.c_str(), 1);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
        execlp("openbox", "openbox", static_cast<char*>(nullptr));
        _exit(127);
    }
    if (window_manager_ < 0)
        return false;
    // It has taken the screen once it names itself on the root window.
    for (int tries = 0; tries < 100; ++tries) {
        if (output_of("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos)
            return true;
        if (waitpid(window_manager_, nullptr, WNOHANG) == window_manager_) {
            window_manager_ = -1;
            return false;
        }
        usleep(100000);
    }
    return false;
}

} // namespace nimbrel::test
