// Stop signals in a process of its own: outside work they end it as they always do; while
// work runs the first one only asks it to stop, and a second one ends the process at once.
#include "child_process.h"

#include "platform/stop_signals.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace nimbrel::test {
namespace {

// The child's exit code when it was asked to stop and went on.
constexpr int kWentOn = 42;

struct SignalCase {
    const char* what;
    int signal;
    bool working;   // a SignalStops lives
    int signals;    // how many are sent
    bool ends_by_signal;
};

TEST(StopSignals, EndTheProcessOutsideWorkAndAskTheWorkToStopInside)
{
    const SignalCase cases[] = {
        {"SIGTERM outside work", SIGTERM, false, 1, true},
        {"SIGINT outside work", SIGINT, false, 1, true},
        {"SIGTERM during work", SIGTERM, true, 1, false},
        {"SIGINT during work", SIGINT, true, 1, false},
        {"SIGHUP during work", SIGHUP, true, 1, false},
        {"a second SIGTERM during work", SIGTERM, true, 2, true},
    };
    for (const SignalCase& c : cases) {
        SCOPED_TRACE(c.what);
        ChildProcess child([&](const std::function<void()>&) {
            install_stop_signals();
            if (!c.working) {
                for (int i = 0; i < c.signals; ++i)
                    raise(c.signal);
                return kWentOn;
            }
            SignalStops stops;
            for (int i = 0; i < c.signals; ++i)
                raise(c.signal);
            if (stop_signal() != c.signal || signal_name(stop_signal()).empty())
                return 1;
            return exit_code_after_signals(0) == 128 + c.signal ? kWentOn : 2;
        });
        const int status = child.wait();
        if (c.ends_by_signal) {
            ASSERT_TRUE(WIFSIGNALED(status)) << status;
            EXPECT_EQ(WTERMSIG(status), c.signal);
        } else {
            ASSERT_TRUE(WIFEXITED(status)) << status;
            EXPECT_EQ(WEXITSTATUS(status), kWentOn);
        }
    }
}

TEST(StopSignals, NameTheSignalsAsTheLineOnStderrDoes)
{
    EXPECT_EQ(signal_name(SIGTERM), "SIGTERM");
    EXPECT_EQ(signal_name(SIGINT), "SIGINT");
    EXPECT_EQ(signal_name(SIGHUP), "SIGHUP");
}

} // namespace
} // namespace nimbrel::test
