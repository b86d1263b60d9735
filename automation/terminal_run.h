#pragma once
// Runs from a terminal: an argument string run with no window, a dry run, the undo and
// the description conversion, and the boxes of a run written to stderr.
#include "command_line.h"
#include "engine/file_order.h"
#include "engine/names_by_hand.h"
#include "pair_output.h"
#include "program_options.h"

#include "platform/exit_codes.h"
#include "platform/message_box.h"
#include "platform/version.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nimbrel {

inline constexpr const char* kVersionText = "nimbrel " NIMBREL_VERSION;

// The usage box's lines (one per operation), how the program is called, and one line for each option.
std::string help_text();
// The template's tokens and filters in a few lines (--help template).
std::string template_help_text();

// Every box written to `out` as "nimbrel: <text>" (each line so), answered with its first
// button (OK, Yes); the usage box as the usage text itself. `also`, when given, shows it too.
class TerminalBoxes : public MessageBoxes {
public:
    explicit TerminalBoxes(std::FILE* out = stderr, MessageBoxes* also = nullptr) : out_(out), also_(also) {}
    Answer ask(const std::string& title, const std::string& text, Buttons buttons) override;
    // Error boxes shown so far.
    std::size_t errors() const { return errors_; }

private:
    std::FILE* out_;
    MessageBoxes* also_;
    std::size_t errors_ = 0;
};

// What a run from a terminal needs of the world; the program gives the real ones.
struct TerminalRun {
    std::function<CalendarDate()> today = local_today;
    std::FILE* out = stdout;  // the listed renames
    std::FILE* err = stderr;  // boxes, messages, counts
    PairFormat format = PairFormat::Lines;
    bool batch = false;    // the usual exit codes
    bool verbose = false;  // each rename listed on `out` as it happens
    // The Template page's settings that are no field of the argument string: camera clock
    // corrections (--clock, beside those kept in the settings) and the sets of files.
    std::vector<std::string> clocks;
    bool companions = true;
    FileOrder order;       // --order
    NamesByHand by_hand;   // --edit's lines
    bool subfolders = false;
    // --files-from: the files the run takes, in place of a DIRECTORY and a SEARCHPATTERN.
    std::shared_ptr<const PickedFiles> picked;
};

// The argument string run with no window: the same examination, fields, range handling,
// checks, rename process, undo file as with the window. kExitUnfitting for a string that
// does not fit or a fill that fails (nothing renamed), and for an empty string (the window
// needs a display). Otherwise kExitRun; in a batch run kExitDone when every name was
// renamed or left as it was and the listing could be written, else kExitRun.
int run_without_window(const std::string& command_line, const TerminalRun& run = {});

// The rename plan of the argument string on `out`, in the order the run would take them:
// as lines ("OLD -> NEW", "OLD -> NEW (fails: REASON)", "OLD (fails: REASON)"), or as
// records of the names that would be renamed (the failures then on `err`); then a count
// line on `err`. Renames nothing, writes no working file. kExitDone when every rename
// would succeed, kExitRun when some would fail or the plan could not be written,
// kExitUnfitting for a string that does not fit.
int dry_run(const std::string& command_line, const TerminalRun& run = {});
// --edit: the names the pattern takes in `directory` (in the run's order) written one a line
// to a file in the private folder, opened in $VISUAL or $EDITOR and waited for; the edited
// lines, as many as the names and in their order, are the new names (a line left as it was
// keeps its name), run as the Template page runs (with `dry`, planned). Refused with the
// reason, nothing renamed, for an editor that fails or lines that cannot be names.
int edit_from_terminal(const std::string& directory, const std::string& pattern, bool dry, TerminalRun run);

// The undo of the last rename process, as the window's menu gives it, and where the working
// files hold none, of the history's newest entry (so that the undo given again walks back
// through the history); the question about the descriptions is answered Yes. With `dry`, the renames it would make are listed on
// `out` instead, last pair first, and nothing changes. kExitDone when every name got its
// name back (or would), kExitRun otherwise.
int undo_from_terminal(bool dry, const TerminalRun& run = {});

// The history's entries on `out`, one line each, newest first; with none, a line on `err`
// says so. kExitDone, kExitRun when the listing could not be written.
int history_from_terminal(const TerminalRun& run = {});

// The window menu's description conversion in the current directory.
int convert_from_terminal(const TerminalRun& run = {});

// Everything the program's options ask for without a window: the refusal, help, version,
// the undo, the conversion, the dry run, the run of the argument string (the "window needs
// a display" message for none or a folder). The exit code.
int run_from_terminal(const ProgramOptions& options, TerminalRun run = {});

} // namespace nimbrel
