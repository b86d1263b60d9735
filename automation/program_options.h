#pragma once
// The program's options and its argument string, as both programs read them from their
// arguments (the window program gets the same ones). Options come before the argument
// string; "--" ends them. The words after the first one that is no option join with one
// blank into the argument string, as scripts written for the program rely on; one of them
// that is an option is refused, so a trailing --dry-run can never rename for real.
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

struct ProgramOptions {
    bool help = false;
    bool version = false;
    bool dry_run = false;
    bool batch = false;
    bool verbose = false;
    bool null_records = false;
    bool undo = false;
    bool convert_descriptions = false;
    bool history = false;      // list the history of rename processes
    bool restore = false;      // the window on its last folder, page and pattern
    std::string save_preset;   // the name to save the argument string under
    std::string preset;        // the name of the preset that makes the argument string
    // The Template page: files that share a stem are renamed alone (its check box off).
    bool no_companions = false;
    bool subfolders = false;  // the Template page's "Include subfolders"
    // --clock=MODEL=±[D ]H:MM[:SS], each as given: camera clock corrections for this run,
    // beside (and before) those kept in the settings.
    std::vector<std::string> clocks;
    // --order=WORD: the order {n} and {c} follow (engine/file_order.h); empty: the first.
    std::string order;
    // --edit DIRECTORY [PATTERN]: the names typed in an editor.
    bool edit = false;
    std::string edit_directory;
    std::string edit_pattern;

    // --files-from=LIST: the files to rename, one path a line (NUL-separated with -0), "-"
    // standard input; the argument string's DIRECTORY and SEARCHPATTERN stay empty.
    std::string files_from;
    // The words are files (nimbrel FILE...): the window opens on exactly those.
    std::vector<std::string> picked;

    std::string argument_string;
    // --help template: "template"; empty for the whole help.
    std::string help_topic;
    // The only word is an existing directory and no option asks for a run: the window
    // opens in it (what a file manager's "Open with" hands over).
    std::string folder;
    // Why the words are refused (the usage text follows); empty when they are not.
    std::string refused;

    // Nothing asks for a run without a window: the window, when a display can be reached.
    bool wants_window() const
    {
        return refused.empty() && !help && !version && !dry_run && !batch && !undo && !convert_descriptions &&
               !history && save_preset.empty() && !edit && files_from.empty();
    }
};

ProgramOptions read_options(int argc, char** argv);
ProgramOptions read_options(const std::vector<std::string>& words);

// One line for each option, as --help shows them.
std::string option_lines();

} // namespace nimbrel
