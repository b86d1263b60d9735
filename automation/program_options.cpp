/*
 * Turns the program's words into ProgramOptions in three passes. First, leading words that
 * option_named finds in the option table set fields through member pointers; second, the remaining
 * words join into the argument string; third, refusal checks which runs and options go together.
 * After that, --edit takes its directory and pattern from the raw words, --preset swaps the
 * directory for the preset's argument string, and a lone folder or a list of existing files is
 * kept for the window. The first reason found stays in `refused`, and later passes never overwrite
 * it; option_lines prints the help from the same table.
 */
#include "program_options.h"

#include "presets.h"
#include "engine/file_order.h"
#include "engine/template/clock_corrections.h"

#include <sys/stat.h>

namespace nimbrel {

namespace {

// One row of the table: a flag option has `flag` set, and a value option has `flag` null and one
// of `value` or `values`, which read_options relies on once it has passed the flag branch.
struct OptionDefinition {
    std::string_view short_name;  // empty: none
    std::string_view long_name;
    bool ProgramOptions::*flag;
    std::string_view help;
    // An option with a value, given as "--long=VALUE"; `value_name` is its name in the help.
    std::string ProgramOptions::*value = nullptr;
    std::string_view value_name = {};
    // One that may be given again, each value kept.
    std::vector<std::string> ProgramOptions::*values = nullptr;
    // Why a value is refused; empty when it is taken.
    std::string (*check)(const std::string& value) = nullptr;
};

// Parses one --clock value as the run will parse it; the parser's error text becomes the refusal.
std::string clock_refused(const std::string& value)
{
    ClockCorrection correction;
    std::string error;
    return ClockCorrections::parse_one(value, correction, error) ? std::string() : error;
}

// Taken when read_file_order reads the word; otherwise the refusal lists the words it knows.
std::string order_refused(const std::string& value)
{
    if (read_file_order(value))
        return {};
    return "\"" + value + "\" is no order: one of " + file_order_words() + ", reversed with a leading -";
}

// A word of exactly "--" ends the options, and the word after it starts the argument string even
// if it looks like an option.
constexpr std::string_view kEndOfOptions = "--";

const std::vector<OptionDefinition>& option_table()
{
    // Built once, on first use; its order is the order of --help's lines, and option_named returns
    // the first row that matches.
    static const std::vector<OptionDefinition> table = {
        {"-n", "--dry-run", &ProgramOptions::dry_run, "print what the argument string would rename, rename nothing"},
        {"", "--batch", &ProgramOptions::batch,
         "never a window or a box, with a display or without; exit code 0 when every name was "
         "renamed or left as it was, 1 when any failed, 2 for bad usage"},
        {"-v", "--verbose", &ProgramOptions::verbose, "print each rename as it happens, as --dry-run prints it"},
        {"-0", "--null", &ProgramOptions::null_records,
         "with --dry-run, --verbose or --undo --dry-run: print each rename as OLD NUL NEW NUL, "
         "and nothing else on stdout (failures and counts go to stderr)"},
        {"", "--undo", &ProgramOptions::undo,
         "undo the last rename process; given again, the one before it, back through the "
         "history (with --dry-run: print the renames the next undo would take back, last first)"},
        {"", "--history", &ProgramOptions::history,
         "list the rename processes the history keeps to be undone, newest first"},
        {"", "--convert-descriptions", &ProgramOptions::convert_descriptions,
         "carry the last rename process over to the descript.ion of its directory"},
        {"", "--save-preset", nullptr,
         "save the argument string given without its DIRECTORY (LETTER,SEARCHPATTERN,...) as the "
         "preset NAME, in place of one of that name",
         &ProgramOptions::save_preset, "NAME"},
        {"", "--preset", nullptr,
         "run the preset NAME in the DIRECTORY given instead of an argument string (as that string "
         "would run: with the other options, in the window where one can be shown)",
         &ProgramOptions::preset, "NAME"},
        {"", "--restore", &ProgramOptions::restore,
         "open the window on the folder, page and pattern it showed when it last closed (the "
         "desktop menu's entry); a folder given instead wins"},
        {"", "--no-companions", &ProgramOptions::no_companions,
         "with a template: rename each file alone, also a RAW and its JPEG or an image and its "
         ".xmp sidecar that share a stem (they keep sharing one by default)"},
        {"", "--subfolders", &ProgramOptions::subfolders,
         "with a template: take the files the pattern matches in every folder below the "
         "DIRECTORY too (as the pattern **/PATTERN does; */PATTERN takes one level), each "
         "renamed in its own folder unless the template names one"},
        {"", "--clock", nullptr,
         "with a template: shift the date taken of the photos and videos of camera MODEL, as "
         "--clock=\"Canon EOS 80D=+1:00:00\"; repeatable; added to the corrections kept by "
         "the window's Camera clocks dialog",
         nullptr, "MODEL=±[D ]H:MM[:SS]", &ProgramOptions::clocks, clock_refused},
        {"", "--order", nullptr,
         "with a template: number ({n}) and count ({c}) the files in this order: by name (bytes), "
         "natural (IMG_2 before IMG_10), taken (date taken), modified or size; the same date or "
         "size by name, files without a date last; a leading - reverses it (-taken: newest first)",
         &ProgramOptions::order, "name|natural|taken|modified|size", nullptr, order_refused},
        {"", "--files-from", nullptr,
         "rename exactly the files LIST names, one path a line (NUL-separated with -0; - reads "
         "standard input), each in its own folder, with an argument string whose DIRECTORY and "
         "SEARCHPATTERN are empty: \"e,,,IMG_,Holiday_\"; runs without a window",
         &ProgramOptions::files_from, "LIST"},
        {"", "--edit", &ProgramOptions::edit,
         "nimbrel --edit DIRECTORY [PATTERN]: write the matching names to a file, open it in "
         "$VISUAL or $EDITOR and rename the files to the edited lines (one a line, in the same "
         "order; with --dry-run: print the renames)"},
        {"-h", "--help", &ProgramOptions::help, "print this text (--help template: the template's tokens)"},
        {"", "--version", &ProgramOptions::version, "print the version"},
    };
    return table;
}


const OptionDefinition* option_named(std::string_view word)
{
    for (const OptionDefinition& option : option_table()) {
        // A value option matches its long name alone or followed by '=', so "--order=taken" and
        // "--order" match while "--orderly" does not; its short name is never compared.
        if (option.value || option.values) {
            if (word.substr(0, option.long_name.size()) == option.long_name &&
                (word.size() == option.long_name.size() || word[option.long_name.size()] == '='))
                return &option;
            continue;
        }
        // A flag option must match exactly, by its long or its short name.
        if (word == option.long_name || (!option.short_name.empty() && word == option.short_name))
            return &option;
    }
    return nullptr;
}

bool is_directory(const std::string& path)
{
    struct stat st;
    // stat follows links, so a link to a folder counts as one; an empty word never does.
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The words from `first` on name files that are there (folders among them are refused
// later, with their reason): at least one file.
bool are_picked_files(const std::vector<std::string>& words, std::size_t first)
{
    bool file = false;
    for (std::size_t i = first; i < words.size(); ++i) {
        struct stat st;
        // One missing or empty word makes the whole list no pick.
        if (words[i].empty() || stat(words[i].c_str(), &st) != 0)
            return false;
        // Folders pass, but only a non-folder makes the list a pick, so words that name only
        // folders give false.
        file = file || !S_ISDIR(st.st_mode);
    }
    return file;
}

// Options that do not go together, or not without an argument string.
std::string refusal(const ProgramOptions& options, bool has_string)
{
    // The checks run in order and the first match's reason is returned, so words with several
    // conflicts report only one.
    if (options.edit && (options.undo || options.convert_descriptions || !options.save_preset.empty() ||
                         !options.preset.empty() || options.restore || options.history))
        return "--edit goes with no other run";
    if (options.history && (has_string || options.dry_run || options.batch || options.verbose ||
                            options.null_records || options.undo || options.convert_descriptions ||
                            !options.save_preset.empty() || !options.preset.empty() || options.restore || options.edit))
        return "--history goes with no other option and no argument string";
    // With --save-preset nothing after this block is checked, since the block returns either way.
    if (!options.save_preset.empty()) {
        if (options.dry_run || options.batch || options.verbose || options.null_records || options.undo ||
            options.convert_descriptions || !options.preset.empty() || options.restore)
            return "--save-preset goes with no other option but --order";
        if (!has_string)
            return "--save-preset needs the argument string to save (LETTER,SEARCHPATTERN,...)";
        return {};
    }
    if (!options.preset.empty() && (options.undo || options.convert_descriptions))
        return std::string("--preset and ") + (options.undo ? "--undo" : "--convert-descriptions") +
               " are two runs: give one of them";
    if (!options.preset.empty() && !has_string)
        return "--preset needs the DIRECTORY to run in";
    if (options.restore && (options.dry_run || options.batch || options.verbose || options.undo ||
                            options.convert_descriptions || !options.preset.empty()))
        return "--restore opens the window: it goes with no run";
    if (options.undo && options.convert_descriptions)
        return "--undo and --convert-descriptions are two runs: give one of them";
    if ((options.undo || options.convert_descriptions) && has_string)
        return std::string(options.undo ? "--undo" : "--convert-descriptions") + " takes no argument string";
    if (options.convert_descriptions && options.dry_run)
        return "--convert-descriptions has no dry run";
    if (options.verbose && (options.undo || options.convert_descriptions))
        return "--verbose lists the renames of an argument string";
    if (!options.files_from.empty()) {
        if (options.undo || options.convert_descriptions || !options.preset.empty() || options.restore)
            return "--files-from goes with an argument string, not with another run";
        if (!has_string)
            return "--files-from needs an argument string whose DIRECTORY and SEARCHPATTERN are empty (\"e,,,IMG_,H_\")";
    }
    // -0 with --undo but without --dry-run is refused here, as neither --dry-run, --verbose nor
    // --files-from is set.
    if (options.null_records && !options.dry_run && !options.verbose && options.files_from.empty())
        return "-0 goes with --dry-run, --verbose, --undo --dry-run or --files-from";
    // --undo and --convert-descriptions take no string, so --batch and --verbose may go with them
    // without one.
    if ((options.batch || options.verbose) && !has_string && !options.undo && !options.convert_descriptions)
        return std::string(options.batch ? "--batch" : "--verbose") + " needs an argument string";
    return {};
}

} // namespace

ProgramOptions read_options(const std::vector<std::string>& words)
{
    ProgramOptions options;
    std::size_t first = 0;
    bool ended = false;
    // Options are read only from the start of the words: the first word option_named does not
    // know, or the word after "--", begins the argument string.
    for (; first < words.size(); ++first) {
        if (words[first] == kEndOfOptions) {
            ended = true;
            ++first;
            break;
        }
        const OptionDefinition* option = option_named(words[first]);
        // An unknown option such as "--dryrun" is no option here, so it starts the argument
        // string.
        if (!option)
            break;
        if (option->flag) {
            options.*(option->flag) = true;
            continue;
        }
        // The value is everything after the first '=': "--clock=Canon EOS 80D=+1:00:00" gives
        // "Canon EOS 80D=+1:00:00".
        const std::size_t equals = words[first].find('=');
        const std::string value = equals == std::string::npos ? std::string() : words[first].substr(equals + 1);
        // An empty value is refused only when nothing was refused before, so the first reason
        // stays; the empty value is still stored.
        if (value.empty() && options.refused.empty())
            options.refused = std::string(option->long_name) + " needs a value: " + std::string(option->long_name) +
                              "=" + std::string(option->value_name);
        if (option->value)
            options.*(option->value) = value;
        else
            (options.*(option->values)).push_back(value);
        // Only non-empty values are checked, since an empty one already has its own reason.
        if (option->check && !value.empty() && options.refused.empty())
            if (const std::string why = option->check(value); !why.empty())
                options.refused = std::string(option->long_name) + ": " + why;
    }
    // Words join with one blank: "e,/my" and "photos,*.jpg,a,b" give "e,/my photos,*.jpg,a,b".
    for (std::size_t i = first; i < words.size(); ++i) {
        if (i > first)
            options.argument_string += ' ';
        options.argument_string += words[i];
        // The first word is exempt, since after "--" it may look like an option and still start
        // the string; any later option word, or a second "--", is refused.
        if (i > first && options.refused.empty() && (words[i] == kEndOfOptions || option_named(words[i])))
            options.refused = "'" + words[i] + "' follows the argument string: options come before it";
    }
    // --help template asks for the template's help alone; other words given with --help are not
    // used.
    if (options.help && options.argument_string == "template")
        options.help_topic = "template";
    // Help and version skip the combination checks, and an earlier refusal is returned as it
    // stands.
    if (!options.refused.empty() || options.help || options.version)
        return options;
    // True when words follow the options, whether or not "--" came first.
    const bool has_string = first < words.size();
    options.refused = refusal(options, has_string);
    // --edit returns here, so it is never also taken as a folder or a pick.
    if (options.refused.empty() && options.edit) {
        // The words as they are: a folder's name may hold blanks.
        if (words.size() - first < 1 || words.size() - first > 2)
            options.refused = "--edit takes the DIRECTORY and, optionally, the PATTERN of the names to edit";
        else {
            options.edit_directory = words[first];
            options.edit_pattern = words.size() - first == 2 ? words[first + 1] : std::string();
        }
        return options;
    }
    if (options.refused.empty() && !options.preset.empty()) {
        // The words name the directory; the preset gives the rest of the argument string.
        const std::string directory = options.argument_string;
        std::string order;
        // argument_string is overwritten with the preset's full string, or emptied when
        // preset_argument_string returns a refusal.
        options.refused = preset_argument_string(options.preset, directory, options.argument_string, &order);
        // An --order given on the command line wins over the preset's own.
        if (options.order.empty())
            options.order = order;
        return options;
    }
    // One word, no "--", a window wanted and no --verbose: an existing folder becomes the window's
    // folder, and run_from_terminal then passes an empty string instead of its name.
    if (options.refused.empty() && words.size() - first == 1 && !ended && options.wants_window() &&
        !options.verbose && is_directory(words[first]))
        options.folder = words[first];
    else if (options.refused.empty() && has_string && !ended && options.wants_window() && !options.verbose &&
             are_picked_files(words, first)) {
        // What a file manager hands over for its selection.
        options.picked.assign(words.begin() + static_cast<std::ptrdiff_t>(first), words.end());
        // No argument string is left, so the window opens on the picked files.
        options.argument_string.clear();
    }
    return options;
}

ProgramOptions read_options(int argc, char** argv)
{
    std::vector<std::string> words;
    // argv[0], the program's own name, is skipped.
    for (int i = 1; i < argc; ++i)
        words.emplace_back(argv[i]);
    return read_options(words);
}

std::string option_lines()
{
    // Names in the first columns, the help beside them, words wrapped within 80 columns.
    constexpr std::size_t kHelpColumn = 26;
    constexpr std::size_t kWidth = 80;
    std::string text;
    for (const OptionDefinition& option : option_table()) {
        std::string line = "  ";
        if (!option.short_name.empty())
            line.append(option.short_name).append(", ");
        line.append(option.long_name);
        if (option.value || option.values)
            line.append("=").append(option.value_name);
        // A name part that reaches column 25 pushes the help to the next line, so the help always
        // starts in column 26.
        if (line.size() + 1 >= kHelpColumn)
            line.append("\n").append(kHelpColumn, ' ');
        else
            line.append(kHelpColumn - line.size(), ' ');
        // Columns filled on the current line, counted from the help column.
        std::size_t filled = kHelpColumn;
        std::string_view help = option.help;
        while (!help.empty()) {
            const std::size_t end = help.find(' ');
            const std::string_view word = help.substr(0, end);
            // The first word on a line is always placed, even if it is longer than the room; a
            // later one wraps when it would pass column 80, so at 72 filled a 9-character word
            // needs 72+1+9 = 82 and goes to the next line.
            if (filled > kHelpColumn && filled + 1 + word.size() > kWidth) {
                line.append("\n").append(kHelpColumn, ' ');
                filled = kHelpColumn;
            } else if (filled > kHelpColumn) {
                line += ' ';
                ++filled;
            }
            line.append(word);
            filled += word.size();
            // The last word has no blank after it, which empties `help` and ends the loop.
            help = end == std::string_view::npos ? std::string_view() : help.substr(end + 1);
        }
        text += line + '\n';
    }
    return text;
}

} // namespace nimbrel
