#include "x_server.h"

#include "platform/display.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace nimbrel::test {

XServer::XServer()
{
    int numbers[2];
    if (pipe2(numbers, O_CLOEXEC) != 0)
        return;
    pid_ = fork();
    if (pid_ == 0) {
        dup2(numbers[1], 3);  // not close-on-exec: Xvfb writes its display number there
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1024x768x24",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(numbers[1]);
    if (pid_ < 0) {
        close(numbers[0]);
        return;
    }
    // The number and a line feed once the server listens; end of file when it failed.
    std::string number;
    pollfd ready{numbers[0], POLLIN, 0};
    while (poll(&ready, 1, 30000) > 0) {
        char c;
        const ssize_t n = read(numbers[0], &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || c == '\n')
            break;
        number += c;
    }
    close(numbers[0]);
    if (number.empty())
        return;
    // Taken as the program takes it: a server that says its number before a client can
    // reach it, or loses its socket to another server of a parallel test ending, is no
    // display for the tests.
    for (int tries = 0; tries < 100; ++tries) {
        if (nimbrel::x_display_reachable(":" + number)) {
            display_ = ":" + number;
            return;
        }
        usleep(100000);
    }
}

XServer::~XServer()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

bool XServer::shows_window(const std::string& title) const
{
    if (display_.empty())
        return false;
    const std::string command = "DISPLAY=" + display_ + " xwininfo -root -tree 2>/dev/null";
    std::FILE* listing = popen(command.c_str(), "r");
    if (!listing)
        return false;
    std::string text;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, listing))
        text.append(buffer, n);
    pclose(listing);
    return text.find(title) != std::string::npos;
}

} // namespace nimbrel::test
