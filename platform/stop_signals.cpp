/*
 * Turns SIGTERM, SIGINT and SIGHUP into a stop request while at least one SignalStops lives. The
 * handler records the first such signal in caught; the work polls it through stop_signal, and the
 * program turns it into its exit code. With no SignalStops alive, or with a signal already
 * recorded, the handler restores the default action and re-raises.
 */
#include "stop_signals.h"

#include <atomic>
#include <csignal>

namespace nimbrel {

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

std::atomic<int> caught{0};
std::atomic<int> working{0};  // live SignalStops

static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");

void end_as_usual(int signal)
{
    struct sigaction usual {};
    usual.sa_handler = SIG_DFL;
    sigemptyset(&usual.sa_mask);
    sigaction(signal, &usual, nullptr);
    raise(signal);
}

void on_stop_signal(int signal)
{
    int none = 0;
    // The signal is blocked while its handler runs, so the re-raised one stays pending until the
    // handler returns, and then its default action ends the process.
    if (working.load() == 0 || !caught.compare_exchange_strong(none, signal))
        end_as_usual(signal);
}

} // namespace

void install_stop_signals()
{
    struct sigaction stop {};
    stop.sa_handler = on_stop_signal;
    sigemptyset(&stop.sa_mask);
    // Blocking all three while the handler runs keeps two different stop signals from interleaving
    // in the check of caught.
    for (int signal : kStopSignals)
        sigaddset(&stop.sa_mask, signal);
    // The work's system calls go on where they were; the flag is read between files.
    stop.sa_flags = SA_RESTART;
    for (int signal : kStopSignals) {
        struct sigaction before {};
        // A signal ignored by whoever started the program (nohup) stays ignored.
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        sigaction(signal, &stop, nullptr);
    }
}

SignalStops::SignalStops() { working.fetch_add(1); }

SignalStops::~SignalStops() { working.fetch_sub(1); }

int stop_signal() { return caught.load(std::memory_order_relaxed); }

std::string signal_name(int signal)
{
    switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "signal " + std::to_string(signal);
    }
}

int exit_code_after_signals(int code)
{
    const int signal = stop_signal();
    // SIGINT, number 2, gives 130; SIGTERM, 15, gives 143.
    return signal == 0 ? code : 128 + signal;
}

} // namespace nimbrel
