#pragma once
// Runs from a terminal: an argument string run with no window, a dry run, and the boxes
// of a run written to stderr.
#include "command_line.h"

#include "platform/message_box.h"

#include <cstdio>
#include <functional>
#include <string>

namespace nimbrel {

inline constexpr const char* kVersionText = "nimbrel 1.2";

// Exit codes of a run from a terminal.
inline constexpr int kExitDone = 0;       // the window closed; help, version; a dry run without failures
inline constexpr int kExitRun = 1;        // an automated run ended (whatever its boxes said); a dry run with failures
inline constexpr int kExitUnfitting = 2;  // an argument string that does not fit, a fill that failed, no display

// The usage box's five lines and one line for each option.
std::string help_text();

// Every box written to `out` as "nimbrel: <text>" (each line so), answered with its first
// button (OK, Yes); the usage box as the usage text itself. `also`, when given, shows it too.
class TerminalBoxes : public MessageBoxes {
public:
    explicit TerminalBoxes(std::FILE* out = stderr, MessageBoxes* also = nullptr) : out_(out), also_(also) {}
    Answer ask(const std::string& title, const std::string& text, Buttons buttons) override;

private:
    std::FILE* out_;
    MessageBoxes* also_;
};

// What a run from a terminal needs of the world; the program gives the real ones.
struct TerminalRun {
    std::function<CalendarDate()> today = local_today;
    std::FILE* out = stdout;  // the dry run's lines
    std::FILE* err = stderr;  // boxes, messages, counts
};

// The argument string run with no window: the same examination, fields, range handling,
// checks, rename process, undo file as with the window. Returns kExitRun after the run,
// kExitUnfitting for a string that does not fit or a fill that fails (nothing renamed),
// and for an empty string (the window needs a display).
int run_without_window(const std::string& command_line, const TerminalRun& run = {});

// The rename plan of the argument string: one line per listed name on `out`, in the order
// the run would take them ("OLD -> NEW", "OLD -> NEW (fails: REASON)", "OLD (fails:
// REASON)"), then a count line on `err`. Renames nothing, writes no working file.
// kExitDone when every rename would succeed, kExitRun when some would fail, kExitUnfitting
// for a string that does not fit.
int dry_run(const std::string& command_line, const TerminalRun& run = {});

} // namespace nimbrel
