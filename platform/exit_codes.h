#pragma once
// The exit codes of both programs, in one place.

namespace nimbrel {

inline constexpr int kExitDone = 0;       // the window closed; help, version; a dry run without failures;
                                          // with --batch: every name renamed or left as it was
inline constexpr int kExitRun = 1;        // an automated run ended (whatever its boxes said); a dry run with
                                          // failures; with --batch, --undo and the like: anything failed
inline constexpr int kExitUnfitting = 2;  // an argument string that does not fit, options refused, a fill that
                                          // failed, no display

// A run ended by a signal, as shells report it: 128 + the signal's number.
constexpr int exit_code_of_signal(int signal_number) { return 128 + signal_number; }

} // namespace nimbrel
