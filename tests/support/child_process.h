#pragma once
// A part of this test run in a process of its own: a holder of the lock, an undo or a
// writer that the test kills for real. The child runs `body` and ends with its result; it
// tells the test when it is ready (a byte on a pipe) and never returns into the test.
#include <csignal>
#include <functional>
#include <cstddef>
#include <string>
#include <sys/types.h>

namespace nimbrel::test {

class ChildProcess {
public:
    // `body` gets a function that tells the test it is ready; its result is the exit code.
    explicit ChildProcess(const std::function<int(const std::function<void()>& ready)>& body);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    // Waits until the child said it is ready; false when it ended first or the time ran out.
    bool wait_ready(int timeout_ms = 10000);
    void kill(int signal = SIGKILL);
    // Waits for the end: the raw wait status.
    int wait();

private:
    pid_t pid_ = -1;
    int ready_fd_ = -1;
    bool waited_ = false;
    int status_ = 0;
};

// Counts the renames into a directory as they happen (inotify): a test that kills a run
// part way, or removes its directory, picks its moment with it.
class RenameWatch {
public:
    explicit RenameWatch(const std::string& directory);
    ~RenameWatch();
    RenameWatch(const RenameWatch&) = delete;
    RenameWatch& operator=(const RenameWatch&) = delete;

    // Waits until at least `count` renames into the directory were seen since the watch
    // began; the number seen (less when the time ran out). When the kernel's queue
    // overflowed, `recount` says how many there are.
    std::size_t wait_for(std::size_t count, int timeout_ms, const std::function<std::size_t()>& recount);

private:
    int fd_ = -1;
    std::size_t seen_ = 0;
};

} // namespace nimbrel::test
