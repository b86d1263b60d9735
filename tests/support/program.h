#pragma once
// The real program started as a child process, as a user or a script starts it: its own
// environment (TMPDIR in the test area, a display or none), its output kept apart, a
// file-size limit where a test wants a full disk, and a kill for one that does not end.
#include <csignal>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace nimbrel::test {

struct ProgramCall {
    std::vector<std::string> arguments;  // after the program's name
    std::string directory;               // working directory; empty: the test's own
    // Environment changes on top of the test's own: a value sets, nullopt unsets.
    std::map<std::string, std::optional<std::string>> environment;
    unsigned long file_size_limit = 0;  // bytes; 0: none
    int timeout_ms = 60000;
    std::string program;  // empty: the program under test
    // Where stdout goes instead of the result's `out`: a file or device ("/dev/full"), or
    // a pipe whose reader is gone (a write fails with EPIPE, or SIGPIPE ends the program
    // unless it ignores it).
    enum class Output { Kept, File, ReaderGone };
    Output output = Output::Kept;
    std::string output_file;
    // A file read as standard input; empty: the test's own.
    std::string input_file;
    // Descriptors 0, 1 and 2 closed, as some daemons start programs (nothing is kept).
    bool streams_closed = false;
};

struct ProgramResult {
    bool finished = false;  // ended by itself within the timeout
    int exit_code = -1;     // when it exited
    int signal = 0;         // when a signal ended it
    std::string out;
    std::string err;
};

// No display at all: DISPLAY and WAYLAND_DISPLAY unset, no platform named; the user's
// settings and state (presets, the history) of the test, never the real ones: the settings in
// `tmpdir`, the state beside it (`tmpdir`-state), so that a full TMPDIR leaves it room.
std::map<std::string, std::optional<std::string>> without_display(const std::string& tmpdir);

// Starts the program and waits for it (killed after the timeout).
ProgramResult run_program(const ProgramCall& call);

// A program running in the background, for a test that kills it or runs two at once.
class RunningProgram {
public:
    explicit RunningProgram(const ProgramCall& call);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    pid_t pid() const { return pid_; }
    void kill(int signal = SIGKILL);
    // Waits for the end (killed after the call's timeout) and collects its output.
    ProgramResult wait();

private:
    pid_t pid_ = -1;
    int out_fd_ = -1;
    int err_fd_ = -1;
    int timeout_ms_;
    bool waited_ = false;
};

} // namespace nimbrel::test
