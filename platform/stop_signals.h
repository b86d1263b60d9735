#pragma once
// SIGTERM, SIGINT and SIGHUP (a service manager stopping a job, Ctrl-C, a closed terminal)
// while a rename process, an undo or a conversion works: the work ends as Stop ends it,
// after the file in hand, with its working files closed as at a normal end, and the program
// then ends with 128 + the signal's number. Outside such work a signal ends the process as
// it always does; so does a second one while the work ends.
#include <string>

namespace nimbrel {

// Installs the handlers; once, at the start of a program, before any work.
void install_stop_signals();

// While one lives, a stop signal asks the work to stop instead of ending the process.
class SignalStops {
public:
    SignalStops();
    ~SignalStops();
    SignalStops(const SignalStops&) = delete;
    SignalStops& operator=(const SignalStops&) = delete;
};

// The signal that asked the work to stop; 0 while none did. Cheap: read where the work asks
// whether to go on.
int stop_signal();

// "SIGTERM", "SIGINT", "SIGHUP".
std::string signal_name(int signal);

// The exit code of a program whose work a signal stopped: 128 + its number; otherwise `code`.
int exit_code_after_signals(int code);

} // namespace nimbrel
