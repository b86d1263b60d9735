/*
 * Runs the program without a window. run_from_terminal copies what a run needs from the read
 * ProgramOptions into its TerminalRun and hands off to the undo, description, history, preset,
 * --edit, dry or real run; --files-from first fills the run's picked files and then goes on to the
 * dry or real run. The dry and real runs share one path: examine reads the argument string into
 * FieldValues through the command-line automation, template_settings adds the Template page's
 * settings, take_picked adds the picked files, and then plan_rename lists the renames or
 * RenameEngine makes them. Messages go to stderr through say and TerminalBoxes and renames to
 * stdout through PairOutput; each path returns kExitDone, kExitRun or kExitUnfitting.
 */
#include "terminal_run.h"
#include "presets.h"

#include "engine/field_values.h"
#include "engine/history.h"
#include "engine/messages.h"
#include "engine/rename_engine.h"
#include "engine/rename_plan.h"
#include "engine/session.h"
#include "engine/template/clock_corrections.h"
#include "engine/template/name_template.h"
#include "engine/working_files.h"
#include "engine/directory_snapshot.h"
#include "engine/template/template_plan.h"
#include "platform/editor.h"
#include "platform/errors.h"
#include "platform/whole_file.h"
#include "platform/file_ops.h"
#include "platform/temp_dir.h"
#include "undo/undo_commands.h"
#include "undo/undo_messages.h"

#include <map>
#include <memory>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbrel {

namespace {

// Prefixes each line of `text` with "nimbrel: ", so "a\nb" gives two prefixed lines and a trailing
// newline adds an empty prefixed line; the stream is flushed at once.
void say(std::FILE* out, const std::string& text)
{
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        std::fprintf(out, "nimbrel: %s\n", text.substr(start, end - start).c_str());
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    std::fflush(out);
}

// The examination of the argument string on the fields without a window. The operation
// it fills, or null when the string does not fit or the fill fails (its text written).
const OperationDefinition* examine(const std::string& command_line, FieldValues& fields, MessageBoxes& boxes,
                                   Session& session, const TerminalRun& run)
{
    CommandLineAutomation automation(fields, boxes, session, run.today);
    // A value the automation clamps is told on stderr with the same prefix.
    automation.tell_clamped = [&run](const std::string& text) { say(run.err, text); };
    try {
        automation.examine(command_line);
    } catch (const PlatformError& error) {
        say(run.err, error.what());
        return nullptr;
    }
    if (!session.automated() || fields.started_timers.empty())
        return nullptr;  // the usage text has been written
    // The operation is the one whose definition names the last timer the examination started.
    for (const OperationDefinition& definition : operations())
        if (definition.timer == fields.started_timers.back())
            return &definition;
    return nullptr;
}

// The Template page's settings beside its template, for a run of it: the camera clocks
// kept in the settings with those of --clock, and whether sets of files travel together.
// False, with the reason written, when the kept corrections cannot be read.
// The camera clocks kept in the settings with those of --clock; false, with the reason
// written, when the kept ones cannot be read.
bool run_clocks(const TerminalRun& run, ClockCorrections& clocks)
{
    // The kept corrections come first, and --clock's are set over them.
    if (const Status loaded = load_clock_corrections(clocks); !loaded.ok()) {
        say(run.err, "the camera clocks cannot be read: " + loaded.reason() + "; nothing was renamed");
        return false;
    }
    for (const std::string& given : run.clocks) {
        ClockCorrection correction;
        std::string error;
        // A value that does not parse is passed over here; read_options refuses such values before
        // a run gets this far.
        if (ClockCorrections::parse_one(given, correction, error))
            clocks.set(correction);
    }
    return true;
}

// Only a Template run takes these settings: the corrections as one line, companions, the order,
// names typed by hand and subfolders; any other operation keeps its fields as examined.
bool template_settings(const OperationDefinition& operation, FieldValues& fields, const TerminalRun& run)
{
    if (operation.operation != Operation::Template)
        return true;
    ClockCorrections clocks;
    if (!run_clocks(run, clocks))
        return false;
    fields.set_text(control::template_clocks, clocks.line());
    fields.set_checked(control::template_companions, run.companions);
    fields.set_item_index(control::template_order, file_order_item(run.order));
    fields.by_hand = run.by_hand;
    fields.set_checked(control::template_subfolders, run.subfolders);
    return true;
}

// Runs `work`; false, with the error's text written, when it throws a PlatformError.
template <class Work>
bool ran_through(const TerminalRun& run, Work work)
{
    // Only a PlatformError is caught and written; any other exception passes on to the caller.
    try {
        work();
        return true;
    } catch (const PlatformError& error) {
        say(run.err, error.what());
        return false;
    }
}

// The picked files of --files-from as the run's: their directory entered. False, with the
// reason written, when it cannot be.
bool take_picked(FieldValues& fields, const TerminalRun& run)
{
    // Without --files-from nothing changes; setting the directory to the picked files' own can
    // throw.
    if (!run.picked)
        return true;
    fields.picked = run.picked;
    return ran_through(run, [&] { fields.set_directory(run.picked->directory); });
}

// The working files of this user; false, with its text written, when the private folder
// is refused.
bool find_working_files(WorkingFiles& files, const TerminalRun& run)
{
    return ran_through(run, [&] { files = WorkingFiles::in_folder(private_temp_dir()); });
}

// The listing's end: its failure told once, and whether it held.
bool finish_listing(PairOutput& output, bool told, const TerminalRun& run)
{
    if (output.finish())
        return true;
    // `told` is true when a verbose run already wrote this output's failure, so it is not written
    // twice.
    if (!told)
        say(run.err, output.failure_text());
    return false;
}

// Runs `command` on the undo's commands of this user's working files, their boxes written
// on stderr. The exit code is the command's, or kExitRun when the private folder is refused.
template <class Command>
int with_undo_commands(const TerminalRun& run, Command command)
{
    // Each call builds its own working files, fields, stderr boxes and user history; `history`
    // lives on this frame, so the pointer is valid only while `command` runs.
    WorkingFiles files;
    if (!find_working_files(files, run))
        return kExitRun;
    FieldValues fields;
    TerminalBoxes boxes(run.err);
    UndoCommands undo(fields, boxes, files);
    const History history = History::of_user();
    undo.history = &history;
    return command(undo, boxes);
}

} // namespace

std::string template_help_text()
{
    return "The template (nimbrel t,DIRECTORY,PATTERN,TEMPLATE):\n" + template_help();
}

std::string help_text()
{
    // The whole --help text: the usage, the synopsis lines, one entry per option from
    // option_lines, then the template's tokens.
    return std::string(kUsageText) +
           "\n"
           "nimbrel [OPTION]... [--] ARGUMENT-STRING\n"
           "                          run the argument string; options come before it, --\n"
           "                          ends them\n"
           "nimbrel --edit DIRECTORY [PATTERN]\n"
           "                          type the new names in $VISUAL or $EDITOR\n"
           "nimbrel --files-from=LIST LETTER,,,...\n"
           "                          rename exactly the files LIST names\n"
           "nimbrel DIRECTORY         the window, in DIRECTORY\n"
           "nimbrel FILE...           the window, on exactly these files\n"
           "nimbrel                   the window (it needs a display)\n"
           "Options:\n" +
           option_lines() + template_help_text();
}

Answer TerminalBoxes::ask(const std::string& title, const std::string& text, Buttons buttons)
{
    // Error boxes are counted so that runs can turn any error into kExitRun.
    if (title == kErrorTitle || title == kErrorDisplayTitle)
        ++errors_;
    // The usage text goes out as it is, without the prefix on each line.
    if (title == kUsageTitle) {
        std::fprintf(out_, "%s\n", text.c_str());
        std::fflush(out_);
    } else {
        say(out_, text);
    }
    // With another box set, its answer is taken; without one, a yes/no question is answered Yes
    // and any other Ok, so an unattended run never waits.
    if (also_)
        return also_->ask(title, text, buttons);
    return buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
}

int run_without_window(const std::string& command_line, const TerminalRun& run)
{
    // An empty string means the window was wanted but no display was reached; run_from_terminal
    // passes one for a folder or picked files too.
    if (command_line.empty()) {
        say(run.err, "the window needs a display (none is named in DISPLAY or WAYLAND_DISPLAY, or it cannot be "
                     "reached); to rename without one give an argument string, see nimbrel --help");
        return kExitUnfitting;
    }
    WorkingFiles files;
    if (!find_working_files(files, run))
        return kExitRun;
    FieldValues fields;
    TerminalBoxes boxes(run.err);
    Session session;
    session.tell = [&run](const std::string& text) { say(run.err, text); };
    const OperationDefinition* operation = examine(command_line, fields, boxes, session, run);
    // Each step writes its own reason before the run ends as bad usage.
    if (!operation || !template_settings(*operation, fields, run) || !take_picked(fields, run))
        return kExitUnfitting;

    PairOutput output(run.out, run.format, true);
    bool output_told = false;
    // With --verbose each rename is printed as it happens; a failing output is told once and the
    // renaming goes on.
    if (run.verbose)
        session.renamed = [&](const std::string& old_name, const std::string& new_name) {
            // A name that stays is no rename: the summary counts it as unchanged.
            if (old_name == new_name)
                return;
            if (!output.pair(old_name, new_name) && !output_told) {
                say(run.err, output.failure_text() + "; the run goes on");
                output_told = true;
            }
        };

    // The run asks for its end when its undo file is complete; the caller ends it.
    RenameEngine engine(fields, boxes, session, files);
    const History history = History::of_user();
    engine.history = &history;
    // A throw ends the run, but the listing is still finished.
    const bool thrown = !ran_through(run, [&] { engine.go(operation->operation); });
    const bool listed = !run.verbose || finish_listing(output, output_told, run);
    // Without --batch the exit code is kExitRun whatever happened; only --batch can return
    // kExitDone.
    if (!run.batch)
        return kExitRun;
    const LoopCounts& counts = engine.last_run().counts;
    // Clean only when nothing threw, the listing held, no error box was shown, no rename failed,
    // the user did not stop it and every listed name was handled: 10 listed and 9 handled gives
    // kExitRun.
    const bool clean = !thrown && listed && boxes.errors() == 0 && counts.failed == 0 && !counts.stopped_by_user &&
                       counts.handled == engine.last_run().listed;
    return clean ? kExitDone : kExitRun;
}

int dry_run(const std::string& command_line, const TerminalRun& run)
{
    // The usage text follows the reason, since a dry run has nothing to plan without a string.
    if (command_line.empty()) {
        say(run.err, "--dry-run needs an argument string");
        std::fprintf(run.err, "%s\n", kUsageText.c_str());
        return kExitUnfitting;
    }
    FieldValues fields;
    TerminalBoxes boxes(run.err);
    Session session;
    const OperationDefinition* operation = examine(command_line, fields, boxes, session, run);
    if (!operation || !template_settings(*operation, fields, run) || !take_picked(fields, run))
        return kExitUnfitting;

    // plan_rename works out every new name against the current directory and renames nothing.
    const RenamePlan plan = plan_rename(operation->operation, fields, current_directory());
    if (plan.refused) {
        // Nothing of it can run: said once, not once per file.
        say(run.err, plan.stop);
        return kExitUnfitting;
    }
    PairOutput output(run.out, run.format);
    std::string line;
    for (const PlanEntry& entry : plan.entries) {
        if (entry.unchanged())
            continue;  // no rename: the summary counts it as unchanged
        if (entry.renamed()) {
            // A write failure of the output stops the listing, and finish_listing reports it.
            if (!output.pair(entry.old_name, entry.new_name))
                break;
            continue;
        }
        // A failing entry prints "OLD -> NEW (fails: REASON)", or leaves out the arrow when no new
        // name was made.
        line.assign(entry.old_name);
        if (!entry.new_name.empty())
            line.append(" -> ").append(entry.new_name);
        line.append(" (fails: ").append(entry.reason).append(")");
        // With -0 stdout holds only NUL records, so failures go to stderr instead.
        if (output.format() == PairFormat::NulRecords)
            say(run.err, line);
        else if (!output.line(line))
            break;
    }
    if (!finish_listing(output, false, run))
        return kExitRun;
    // A stop is written after the listing, then the summary counts.
    if (!plan.stop.empty())
        say(run.err, plan.stop);
    say(run.err, plan_summary(plan));
    // kExitDone only with no failed entry and no stop.
    return plan.failed == 0 && plan.stop.empty() ? kExitDone : kExitRun;
}

int undo_from_terminal(bool dry, const TerminalRun& run)
{
    return with_undo_commands(run, [dry, &run](UndoCommands& undo, const TerminalBoxes& boxes) {
        undo.unattended = true;
        if (dry) {
            // The dry undo settles the working files and plans the undo of the newest process
            // without renaming; a throw or an empty plan gives kExitRun.
            undo.settle_working_files();
            std::vector<std::pair<int, PairTask>> tasks;
            if (!ran_through(run, [&] { undo.plan_undo(tasks, UndoSource::NewestProcess); }) || tasks.empty())
                return kExitRun;
            // The renames the undo would make; the pairs it would pass over are counted.
            PairOutput output(run.out, run.format);
            // One count per PairTask value, indexed by the enum's value.
            std::size_t counts[6] = {};
            for (const auto& [pair, task] : tasks) {
                ++counts[static_cast<int>(task)];
                // Only RenameBack tasks are listed, each as new name to old name, the way the undo
                // would rename it.
                if (task == PairTask::RenameBack && !output.pair(undo.new_names[pair], undo.old_names[pair]))
                    break;
            }
            if (!finish_listing(output, false, run))
                return kExitRun;
            // Changed and Refused pairs are counted together as the pairs the undo would pass
            // over.
            say(run.err, undo_plan_summary(counts[static_cast<int>(PairTask::RenameBack)],
                                           counts[static_cast<int>(PairTask::Back)],
                                           counts[static_cast<int>(PairTask::Unchanged)],
                                           counts[static_cast<int>(PairTask::Changed)] +
                                               counts[static_cast<int>(PairTask::Refused)],
                                           undo.undo_directory));
            // The plan's tables are freed before returning.
            undo.free_undo_tables();
            return kExitDone;
        }
        if (!ran_through(run, [&undo] { undo.undo_from(UndoSource::NewestProcess); }))
            return kExitRun;
        const UndoSummary& summary = undo.last_undo();
        // kExitDone only when the undo loaded its file, failed nowhere and showed no error box.
        return boxes.errors() == 0 && summary.loaded && summary.failed == 0 ? kExitDone : kExitRun;
    });
}

int convert_from_terminal(const TerminalRun& run)
{
    return with_undo_commands(run, [&run](UndoCommands& undo, const TerminalBoxes& boxes) {
        if (!ran_through(run, [&undo] { undo.convert_click(); }))
            return kExitRun;
        // Any error box turns the conversion into kExitRun.
        return boxes.errors() == 0 ? kExitDone : kExitRun;
    });
}

int history_from_terminal(const TerminalRun& run)
{
    const History history = History::of_user();
    std::vector<HistoryEntry> entries;
    // An unreadable history is kExitRun, while an empty one is no failure.
    if (const Status listed = history.list(entries); !listed) {
        say(run.err, "cannot read the history " + history.folder() + ": " + listed.reason());
        return kExitRun;
    }
    if (entries.empty()) {
        say(run.err, "the history holds no rename process to undo");
        return kExitDone;
    }
    PairOutput output(run.out, PairFormat::Lines);
    // One line per entry in the order list gives them; a write failure stops the listing.
    for (const HistoryEntry& entry : entries)
        if (!output.line(history_line(entry)))
            break;
    return finish_listing(output, false, run) ? kExitDone : kExitRun;
}

int save_preset_from_terminal(const std::string& name, const std::string& text, const TerminalRun& run)
{
    // A refused name or text is bad usage, while a failed write is a failed run.
    if (const std::string refused = preset_refusal(name, text); !refused.empty()) {
        say(run.err, "cannot save the preset \"" + name + "\": " + refused);
        return kExitUnfitting;
    }
    if (const Status saved = save_preset({name, text}); !saved) {
        say(run.err, "cannot save the preset \"" + name + "\": " + saved.reason());
        return kExitRun;
    }
    // The text is echoed as saved, order option included.
    say(run.err, "the preset \"" + name + "\" is saved: " + text);
    return kExitDone;
}

namespace {

// The names --edit lists: those the pattern takes in `directory`, in the run's order.
bool names_to_edit(const std::string& directory, const std::string& pattern, const TerminalRun& run,
                   std::vector<std::string>& names)
{
    ClockCorrections clocks;
    // The corrections are read as for a run, so ordering by date taken matches the run's own
    // order.
    if (!run_clocks(run, clocks))
        return false;
    std::unique_ptr<DirectorySnapshot> snapshot;
    if (!ran_through(run, [&] { snapshot = std::make_unique<DirectorySnapshot>(directory); }))
        return false;
    // Names are first taken in the Template operation's name order, then put in the run's --order
    // by names_in_file_order.
    const NameOrder byte_order = operation_definition(Operation::Template).order;
    TemplatePlanInput input;
    input.directory = directory;
    for (const std::uint32_t entry : snapshot->taken_entries(pattern, byte_order))
        input.names.emplace_back(snapshot->name(entry));
    input.order = run.order;
    input.clocks = &clocks;
    bool stopped = false;
    names = names_in_file_order(input, nullptr, stopped);
    // A stopped ordering gives no list.
    return !stopped;
}

// The edited lines, or why they cannot be the new names of `names` (empty when they can).
std::string edited_lines_refusal(const std::vector<std::string>& names, const std::string& bytes,
                                 std::vector<std::string>& lines)
{
    // The caller has dropped one trailing newline, so "a\nb" gives two lines and empty bytes give
    // none.
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')  // an editor that ends lines as DOS does; no name holds a CR
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    // The edited file must keep one line per listed name, so 3 names and 2 lines are refused.
    if (lines.size() != names.size())
        return "the edited list has " + std::to_string(lines.size()) + (lines.size() == 1 ? " line" : " lines") +
               " for " + files_phrase(names.size()) + ": each file keeps its line, in its place";
    // Holds views into `lines`, which stays unchanged while the map is used.
    std::map<std::string_view, std::size_t> given;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string at = "line " + std::to_string(i + 1) + " (" + names[i] + ")";
        if (lines[i].empty())
            return at + " is empty: a file needs a name";
        if (lines[i].find('/') != std::string::npos)
            return at + " holds a '/', which no name can hold";
        if (lines[i].find('\0') != std::string::npos)
            return at + " holds a NUL byte, which no name can hold";
        const auto [found, fresh] = given.emplace(lines[i], i);
        if (!fresh)
            return "lines " + std::to_string(found->second + 1) + " and " + std::to_string(i + 1) + " give the same name " +
                   lines[i];
    }
    return {};
}

// Deletes the file of names on every way out.
struct RemovedAtEnd {
    // Cleared when the file at that path must be left alone.
    std::string path;
    ~RemovedAtEnd()
    {
        if (!path.empty())
            ::unlink(path.c_str());
    }
};

} // namespace

int edit_from_terminal(const std::string& directory, const std::string& pattern, bool dry, TerminalRun run)
{
    const std::string editor = editor_command();
    if (editor.empty()) {
        say(run.err, "--edit needs a text editor: set VISUAL or EDITOR to one; nothing was renamed");
        return kExitUnfitting;
    }
    // Without a pattern, the search pattern field's starting text is taken.
    const std::string taken_pattern = pattern.empty() ? std::string(field(control::search_pattern).start_text) : pattern;
    // Both go into a comma-separated argument string, where a comma would split them.
    if (directory.find(',') != std::string::npos || taken_pattern.find(',') != std::string::npos) {
        say(run.err, "--edit: a directory or pattern with a comma cannot be run; nothing was renamed");
        return kExitUnfitting;
    }
    struct stat info {};
    const bool found = ::stat(directory.c_str(), &info) == 0;
    if (!found || !S_ISDIR(info.st_mode)) {
        // A path that exists but is no folder gives ENOTDIR's reason; one that stat cannot reach
        // gives errno's.
        const Status status = found ? Status::failure(ENOTDIR) : Status::from_errno();
        say(run.err, "--edit: cannot read the directory " + directory + ": " + status.reason() + "; nothing was renamed");
        return kExitUnfitting;
    }
    std::vector<std::string> names;
    if (!names_to_edit(directory, taken_pattern, run, names))
        return kExitRun;
    if (names.empty()) {
        say(run.err, "no name in " + directory + " matches " + taken_pattern + "; nothing was renamed");
        return kExitRun;
    }
    std::string folder;
    if (!ran_through(run, [&] { folder = private_temp_dir(); }))
        return kExitRun;
    // The process id keeps two --edit runs of one user apart, and the file is removed on every
    // return.
    RemovedAtEnd list{folder + "edit-names-" + std::to_string(::getpid()) + ".txt"};
    std::string bytes;
    for (const std::string& name : names)
        bytes += name + '\n';
    if (const SaveResult saved = save_file_atomically(list.path, bytes, Links::Refuse); !saved.status) {
        say(run.err, "cannot write the names to " + list.path + ": " + saved.status.reason() + "; nothing was renamed");
        // Cleared so the destructor leaves whatever is at that path.
        list.path.clear();
        return kExitRun;
    }
    const EditorEnd edited = run_editor(editor, list.path);
    if (!edited.succeeded()) {
        // The reason follows how the editor ended: not started, ended by a signal, or a non-zero
        // exit code.
        const std::string why = !edited.status ? "cannot run the editor (" + editor + "): " + edited.status.reason()
                                : edited.signal ? "the editor (" + editor + ") was ended by signal " + std::to_string(edited.signal)
                                                : "the editor (" + editor + ") exited with " + std::to_string(edited.exit_code);
        say(run.err, why + "; nothing was renamed");
        return kExitRun;
    }
    bytes.clear();
    if (const Status read = read_file_bytes(list.path, bytes, Links::Refuse); !read) {
        say(run.err, "cannot read the edited names in " + list.path + ": " + read.reason() + "; nothing was renamed");
        return kExitRun;
    }
    // Only one newline is dropped, so a blank last line still counts as a line.
    if (!bytes.empty() && bytes.back() == '\n')
        bytes.pop_back();  // the last line's end
    std::vector<std::string> lines;
    if (const std::string refused = edited_lines_refusal(names, bytes, lines); !refused.empty()) {
        say(run.err, "the edited names cannot be taken: " + refused + "; nothing was renamed");
        return kExitUnfitting;
    }
    // `run` is a copy, so the names by hand set here never reach the caller's TerminalRun.
    run.by_hand = NamesByHand();
    run.by_hand.every_file = true;
    for (std::size_t i = 0; i < names.size(); ++i)
        run.by_hand.names[names[i]] = {lines[i], std::nullopt};
    // Unchanged lines end here with kExitDone, before any run is examined.
    if (lines == names) {
        say(run.err, "no name was changed in the editor; nothing was renamed");
        return kExitDone;
    }
    // The Template page's run, every name typed: the checks, the safe order, the undo file.
    const std::string command_line = "t," + directory + "," + taken_pattern + ",{name}{.ext}";
    return dry ? dry_run(command_line, run) : run_without_window(command_line, run);
}

namespace {

// The files of --files-from's list, as `run.picked`; kExitDone when they are taken, else
// the exit code, the reason written and nothing renamed.
int read_files_from(const ProgramOptions& options, TerminalRun& run)
{
    std::vector<std::string> fields;
    // Split as an argument string is split: in "e,,,IMG_,H_" fields 1 and 2 are empty, and fewer
    // than three fields pass this check.
    split_arguments(options.argument_string, fields);
    if (fields.size() >= 3 && (!fields[1].empty() || !fields[2].empty())) {
        say(run.err, "--files-from takes the files from its list: the argument string's DIRECTORY and SEARCHPATTERN "
                     "stay empty (\"e,,,IMG_,H_\"); nothing was renamed");
        return kExitUnfitting;
    }
    const std::string& list = options.files_from;
    std::string bytes;
    // The list "-" reads standard input.
    if (const Status read = read_list(list, bytes); !read) {
        say(run.err, "cannot read the list of files " + (list == "-" ? std::string("on standard input") : list) +
                         ": " + read.reason() + "; nothing was renamed");
        return kExitUnfitting;
    }
    // -0 makes the list NUL-separated, else one path per line; any path that names no file refuses
    // the whole list, and each such path is named in the message.
    PickedFilesRead picked = read_picked_files(paths_of_list(bytes, options.null_records));
    if (!picked.refused.empty()) {
        say(run.err, std::to_string(picked.refused.size()) +
                         (picked.refused.size() == 1 ? " path of the list names" : " paths of the list name") +
                         " no file to rename; nothing was renamed:" + refused_lines(picked.refused));
        return kExitUnfitting;
    }
    if (picked.files.empty()) {
        say(run.err, "the list of files names none; nothing was renamed");
        return kExitUnfitting;
    }
    // Shared as const, so the fields take the same files without a copy.
    run.picked = std::make_shared<const PickedFiles>(std::move(picked.files));
    return kExitDone;
}

} // namespace

int run_from_terminal(const ProgramOptions& options, TerminalRun run)
{
    if (!options.refused.empty()) {
        say(run.err, options.refused + "; nothing was renamed");
        // A refusal writes its reason, then the whole help, on stderr.
        std::fputs(help_text().c_str(), run.err);
        std::fflush(run.err);
        return kExitUnfitting;
    }
    if (options.help || options.version) {
        std::string text = !options.help                    ? std::string(kVersionText) + "\n"
                           : options.help_topic == "template" ? template_help_text()
                                                              : help_text();
        text.pop_back();  // the line's own end follows
        PairOutput output(run.out, PairFormat::Lines);
        output.line(text);
        return finish_listing(output, false, run) ? kExitDone : kExitRun;
    }
    // The run takes its settings from the options before any dispatch; an empty or unreadable
    // --order gives the first order.
    run.format = options.null_records ? PairFormat::NulRecords : PairFormat::Lines;
    run.batch = options.batch;
    run.verbose = options.verbose;
    run.clocks = options.clocks;
    run.companions = !options.no_companions;
    run.order = read_file_order(options.order).value_or(FileOrder());
    run.subfolders = options.subfolders;
    // Checked in this order, with refusal having already kept out runs that cannot go together.
    if (options.undo)
        return undo_from_terminal(options.dry_run, run);
    if (options.convert_descriptions)
        return convert_from_terminal(run);
    if (options.history)
        return history_from_terminal(run);
    if (!options.save_preset.empty())
        return save_preset_from_terminal(options.save_preset, preset_text(options.argument_string, options.order),
                                         run);
    if (options.edit)
        return edit_from_terminal(options.edit_directory, options.edit_pattern, options.dry_run, run);
    // --files-from only fills run.picked here, then goes on to the dry or real run below.
    if (!options.files_from.empty())
        if (const int code = read_files_from(options, run); code != kExitDone)
            return code;
    if (options.dry_run)
        return dry_run(options.argument_string, run);
    // A folder for the window gives an empty string, so without a display the run says that the
    // window needs one.
    return run_without_window(options.folder.empty() ? options.argument_string : std::string(), run);
}

} // namespace nimbrel
