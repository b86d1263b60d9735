/*
 * Starts a program as a child process with fork and execve, sends its stdout and stderr back
 * through two pipes, and collects both until they close or a deadline passes. The constructor
 * builds the pipes, redirects and prepares the child, and keeps only the read ends. wait() reads
 * both ends together, sends SIGKILL once at the deadline, then reaps the child with waitpid. The
 * destructor kills and reaps a child that wait() never reaped, and run_program is the constructor
 * followed by one wait().
 */
#include "program.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef NIMBREL_BINARY
#error "NIMBREL_BINARY must name the program under test"
#endif

extern char** environ;

namespace nimbrel::test {

// Example: tmpdir "/t/tmp" gives settings in "/t/tmp/config" and state in "/t/tmp-state", a
// sibling folder rather than a subfolder.
std::map<std::string, std::optional<std::string>> without_display(const std::string& tmpdir)
{
    return {{"DISPLAY", std::nullopt},
            {"WAYLAND_DISPLAY", std::nullopt},
            {"QT_QPA_PLATFORM", std::nullopt},
            {"TMPDIR", tmpdir},
            {"XDG_CONFIG_HOME", tmpdir + "/config"},
            {"XDG_STATE_HOME", tmpdir + "-state"}};
}

RunningProgram::RunningProgram(const ProgramCall& call) : timeout_ms_(call.timeout_ms)
{
    int out[2], err[2];
    // Close-on-exec means only descriptors that dup2 copies onto 0, 1 and 2 survive execve,
    // because dup2 clears the flag on its copy.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
    const std::string program = call.program.empty() ? std::string(NIMBREL_BINARY) : call.program;
    // Stays {-1, -1} unless ReaderGone, so the parent's close of gone[1] happens only when that
    // pipe exists.
    int gone[2] = {-1, -1};
    if (call.output == ProgramCall::Output::ReaderGone) {
        if (pipe2(gone, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
        // Closing the read end at once leaves a pipe with no reader, so the child's writes to
        // stdout fail with EPIPE or raise SIGPIPE.
        close(gone[0]);
    }
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork: " + std::string(std::strerror(errno)));
    if (pid_ == 0) {
        // Later redirections replace this stdout, and the result's out then stays empty.
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        if (call.output == ProgramCall::Output::ReaderGone) {
            dup2(gone[1], STDOUT_FILENO);
        } else if (call.output == ProgramCall::Output::File) {
            const int file = open(call.output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (file < 0 || dup2(file, STDOUT_FILENO) < 0)
                _exit(127);
        }
        if (!call.input_file.empty()) {
            const int input = open(call.input_file.c_str(), O_RDONLY | O_CLOEXEC);
            if (input < 0 || dup2(input, STDIN_FILENO) < 0)
                _exit(127);
        }
        // Runs after every redirection, so it overrides them; the parent then sees end of file on
        // both pipes at once.
        if (call.streams_closed) {
            close(STDIN_FILENO);
            close(STDOUT_FILENO);
            close(STDERR_FILENO);
        }
        if (!call.directory.empty() && chdir(call.directory.c_str()) != 0)
            _exit(127);
        // These changes touch only the child's copy of environ, which execve passes on.
        for (const auto& [name, value] : call.environment) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        if (call.file_size_limit > 0) {
            struct rlimit limit;
            getrlimit(RLIMIT_FSIZE, &limit);
            // Only the soft limit changes; the hard limit stays as it was.
            limit.rlim_cur = call.file_size_limit;
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        // An ignored signal stays ignored across execve, and the test process may ignore SIGXFSZ
        // (FileSizeLimit does), so both are reset to the default here.
        std::signal(SIGXFSZ, SIG_DFL);  // the program must ignore them itself
        std::signal(SIGPIPE, SIG_DFL);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& argument : call.arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execve(program.c_str(), argv.data(), environ);
        // Reached only when execve fails, with the same code as a failed redirection.
        _exit(127);
    }
    // The parent must drop its write ends, or the pipes never report end of file.
    close(out[1]);
    close(err[1]);
    if (gone[1] >= 0)
        close(gone[1]);
    out_fd_ = out[0];
    err_fd_ = err[0];
}

RunningProgram::~RunningProgram()
{
    if (!waited_) {
        kill(SIGKILL);
        wait();
    }
}

void RunningProgram::kill(int signal)
{
    if (pid_ > 0 && !waited_)
        ::kill(pid_, signal);
}

// Reading both pipes in one loop keeps the child from blocking on a full pipe while the other one
// is drained.
ProgramResult RunningProgram::wait()
{
    ProgramResult result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms_);
    bool killed = false;
    std::string* texts[] = {&result.out, &result.err};
    int fds[] = {out_fd_, err_fd_};
    int open = 2;
    while (open > 0) {
        pollfd wait_for[2];
        int count = 0;
        int which[2];
        // The poll set is rebuilt each round from the ends still open; which[] maps a poll slot
        // back to its index in fds and texts.
        for (int i = 0; i < 2; ++i)
            if (fds[i] >= 0) {
                wait_for[count] = {fds[i], POLLIN, 0};
                which[count++] = i;
            }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // At the deadline SIGKILL is sent once, and later rounds poll for up to a second each
        // until both pipes close.
        if (left.count() <= 0 && !killed) {
            ::kill(pid_, SIGKILL);
            killed = true;
        }
        if (poll(wait_for, static_cast<nfds_t>(count), killed ? 1000 : static_cast<int>(left.count())) < 0 &&
            errno != EINTR)
            break;
        for (int k = 0; k < count; ++k) {
            if (!(wait_for[k].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[4096];
            const ssize_t n = read(wait_for[k].fd, buffer, sizeof buffer);
            if (n > 0) {
                texts[which[k]]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[which[k]]);
                fds[which[k]] = -1;
                --open;
            }
        }
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    // Set after reaping so that kill() and the destructor never signal a process id that may
    // already be reused.
    waited_ = true;
    // False whenever the deadline kill was sent, even if the child had exited just before it.
    result.finished = !killed;
    // exit_code stays -1 when a signal ended the child, and signal stays 0 when it exited.
    if (WIFEXITED(status))
        result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

ProgramResult run_program(const ProgramCall& call)
{
    RunningProgram program(call);
    return program.wait();
}

} // namespace nimbrel::test
