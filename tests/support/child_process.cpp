/*
 * Runs part of a test in a forked child, and counts renames into a directory through inotify. The
 * constructor forks; the child runs the body, signals readiness by writing one byte on a
 * close-on-exec pipe, and ends with _exit. The parent keeps the pipe's read end, which wait_ready
 * polls; the destructor kills and reaps any child not yet waited for. RenameWatch keeps its
 * running total in seen_, so successive calls to wait_for count from the start of the watch.
 */
#include "child_process.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

namespace nimbrel::test {

ChildProcess::ChildProcess(const std::function<int(const std::function<void()>& ready)>& body)
{
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork: " + std::string(std::strerror(errno)));
    if (pid_ == 0) {
        close(pipe_fds[0]);
        const int ready_fd = pipe_fds[1];
        // The exit code when the body throws, since the catch leaves it unchanged.
        int code = 125;
        try {
            code = body([ready_fd] {
                const char byte = 1;
                (void)!::write(ready_fd, &byte, 1);
            });
        } catch (...) {
        }
        _exit(code);  // never back into the test's own code
    }
    close(pipe_fds[1]);
    ready_fd_ = pipe_fds[0];
}

ChildProcess::~ChildProcess()
{
    if (!waited_) {
        kill(SIGKILL);
        wait();
    }
    if (ready_fd_ >= 0)
        close(ready_fd_);
}

bool ChildProcess::wait_ready(int timeout_ms)
{
    pollfd wait_for{ready_fd_, POLLIN, 0};
    if (poll(&wait_for, 1, timeout_ms) <= 0)
        return false;
    char byte = 0;
    // A child that ends without writing closes the pipe: poll reports the hangup and read returns
    // 0, so the result is false.
    return read(ready_fd_, &byte, 1) == 1;
}

void ChildProcess::kill(int signal)
{
    if (pid_ > 0 && !waited_)
        ::kill(pid_, signal);
}

int ChildProcess::wait()
{
    if (!waited_) {
        // Retried while a signal interrupts the wait, so the child is always reaped.
        while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
        }
        waited_ = true;
    }
    return status_;
}

RenameWatch::RenameWatch(const std::string& directory)
{
    fd_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd_ < 0 || inotify_add_watch(fd_, directory.c_str(), IN_MOVED_TO) < 0)
        throw std::runtime_error("inotify on " + directory + ": " + std::strerror(errno));
}

RenameWatch::~RenameWatch()
{
    if (fd_ >= 0)
        close(fd_);
}

std::size_t RenameWatch::wait_for(std::size_t count, int timeout_ms, const std::function<std::size_t()>& recount)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    alignas(inotify_event) char buffer[1 << 16];
    while (seen_ < count) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        pollfd wait_for{fd_, POLLIN, 0};
        if (poll(&wait_for, 1, static_cast<int>(left)) <= 0)
            continue;
        const ssize_t n = read(fd_, buffer, sizeof buffer);
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // After a queue overflow, events were lost, so recount replaces the total rather than
            // adding to it.
            if (event->mask & IN_Q_OVERFLOW)
                seen_ = recount();
            else if (event->mask & IN_MOVED_TO)
                ++seen_;
            // Each event is followed by a name of len bytes, so events differ in size.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return seen_;
}

} // namespace nimbrel::test
