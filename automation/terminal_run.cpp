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
#include "platform/errors.h"
#include "platform/file_ops.h"
#include "platform/temp_dir.h"
#include "undo/undo_commands.h"
#include "undo/undo_messages.h"

namespace nimbrel {

namespace {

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
    automation.tell_clamped = [&run](const std::string& text) { say(run.err, text); };
    try {
        automation.examine(command_line);
    } catch (const PlatformError& error) {
        say(run.err, error.what());
        return nullptr;
    }
    if (!session.automated() || fields.started_timers.empty())
        return nullptr;  // the usage text has been written
    for (const OperationDefinition& definition : operations())
        if (definition.timer == fields.started_timers.back())
            return &definition;
    return nullptr;
}

// The Template page's settings beside its template, for a run of it: the camera clocks
// kept in the settings with those of --clock, and whether sets of files travel together.
// False, with the reason written, when the kept corrections cannot be read.
bool template_settings(const OperationDefinition& operation, FieldValues& fields, const TerminalRun& run)
{
    if (operation.operation != Operation::Template)
        return true;
    ClockCorrections clocks;
    if (const Status loaded = load_clock_corrections(clocks); !loaded.ok()) {
        say(run.err, "the camera clocks cannot be read: " + loaded.reason() + "; nothing was renamed");
        return false;
    }
    for (const std::string& given : run.clocks) {
        ClockCorrection correction;
        std::string error;
        if (ClockCorrections::parse_one(given, correction, error))
            clocks.set(correction);
    }
    fields.set_text(control::template_clocks, clocks.line());
    fields.set_checked(control::template_companions, run.companions);
    return true;
}

// Runs `work`; false, with the error's text written, when it throws a PlatformError.
template <class Work>
bool ran_through(const TerminalRun& run, Work work)
{
    try {
        work();
        return true;
    } catch (const PlatformError& error) {
        say(run.err, error.what());
        return false;
    }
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
    if (!told)
        say(run.err, output.failure_text());
    return false;
}

// Runs `command` on the undo's commands of this user's working files, their boxes written
// on stderr. The exit code is the command's, or kExitRun when the private folder is refused.
template <class Command>
int with_undo_commands(const TerminalRun& run, Command command)
{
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
    return std::string(kUsageText) +
           "\n"
           "nimbrel [OPTION]... [--] ARGUMENT-STRING\n"
           "                          run the argument string; options come before it, --\n"
           "                          ends them\n"
           "nimbrel DIRECTORY         the window, in DIRECTORY\n"
           "nimbrel                   the window (it needs a display)\n"
           "Options:\n" +
           option_lines() + template_help_text();
}

Answer TerminalBoxes::ask(const std::string& title, const std::string& text, Buttons buttons)
{
    if (title == kErrorTitle || title == kErrorDisplayTitle)
        ++errors_;
    if (title == kUsageTitle) {
        std::fprintf(out_, "%s\n", text.c_str());
        std::fflush(out_);
    } else {
        say(out_, text);
    }
    if (also_)
        return also_->ask(title, text, buttons);
    return buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
}

int run_without_window(const std::string& command_line, const TerminalRun& run)
{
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
    if (!operation || !template_settings(*operation, fields, run))
        return kExitUnfitting;

    PairOutput output(run.out, run.format, true);
    bool output_told = false;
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
    const bool thrown = !ran_through(run, [&] { engine.go(operation->operation); });
    const bool listed = !run.verbose || finish_listing(output, output_told, run);
    if (!run.batch)
        return kExitRun;
    const LoopCounts& counts = engine.last_run().counts;
    const bool clean = !thrown && listed && boxes.errors() == 0 && counts.failed == 0 && !counts.stopped_by_user &&
                       counts.handled == engine.last_run().listed;
    return clean ? kExitDone : kExitRun;
}

int dry_run(const std::string& command_line, const TerminalRun& run)
{
    if (command_line.empty()) {
        say(run.err, "--dry-run needs an argument string");
        std::fprintf(run.err, "%s\n", kUsageText.c_str());
        return kExitUnfitting;
    }
    FieldValues fields;
    TerminalBoxes boxes(run.err);
    Session session;
    const OperationDefinition* operation = examine(command_line, fields, boxes, session, run);
    if (!operation || !template_settings(*operation, fields, run))
        return kExitUnfitting;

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
            if (!output.pair(entry.old_name, entry.new_name))
                break;
            continue;
        }
        line.assign(entry.old_name);
        if (!entry.new_name.empty())
            line.append(" -> ").append(entry.new_name);
        line.append(" (fails: ").append(entry.reason).append(")");
        if (output.format() == PairFormat::NulRecords)
            say(run.err, line);
        else if (!output.line(line))
            break;
    }
    if (!finish_listing(output, false, run))
        return kExitRun;
    if (!plan.stop.empty())
        say(run.err, plan.stop);
    say(run.err, plan_summary(plan));
    return plan.failed == 0 && plan.stop.empty() ? kExitDone : kExitRun;
}

int undo_from_terminal(bool dry, const TerminalRun& run)
{
    return with_undo_commands(run, [dry, &run](UndoCommands& undo, const TerminalBoxes& boxes) {
        undo.unattended = true;
        if (dry) {
            undo.settle_working_files();
            std::vector<std::pair<int, PairTask>> tasks;
            if (!ran_through(run, [&] { undo.plan_undo(tasks, UndoSource::NewestProcess); }) || tasks.empty())
                return kExitRun;
            // The renames the undo would make; the pairs it would pass over are counted.
            PairOutput output(run.out, run.format);
            std::size_t counts[5] = {};
            for (const auto& [pair, task] : tasks) {
                ++counts[static_cast<int>(task)];
                if (task == PairTask::RenameBack && !output.pair(undo.new_names[pair], undo.old_names[pair]))
                    break;
            }
            if (!finish_listing(output, false, run))
                return kExitRun;
            say(run.err, undo_plan_summary(counts[static_cast<int>(PairTask::RenameBack)],
                                           counts[static_cast<int>(PairTask::Back)],
                                           counts[static_cast<int>(PairTask::Unchanged)],
                                           counts[static_cast<int>(PairTask::Changed)] +
                                               counts[static_cast<int>(PairTask::Refused)],
                                           undo.undo_directory));
            undo.free_undo_tables();
            return kExitDone;
        }
        if (!ran_through(run, [&undo] { undo.undo_from(UndoSource::NewestProcess); }))
            return kExitRun;
        const UndoSummary& summary = undo.last_undo();
        return boxes.errors() == 0 && summary.loaded && summary.failed == 0 ? kExitDone : kExitRun;
    });
}

int convert_from_terminal(const TerminalRun& run)
{
    return with_undo_commands(run, [&run](UndoCommands& undo, const TerminalBoxes& boxes) {
        if (!ran_through(run, [&undo] { undo.convert_click(); }))
            return kExitRun;
        return boxes.errors() == 0 ? kExitDone : kExitRun;
    });
}

int history_from_terminal(const TerminalRun& run)
{
    const History history = History::of_user();
    std::vector<HistoryEntry> entries;
    if (const Status listed = history.list(entries); !listed) {
        say(run.err, "cannot read the history " + history.folder() + ": " + listed.reason());
        return kExitRun;
    }
    if (entries.empty()) {
        say(run.err, "the history holds no rename process to undo");
        return kExitDone;
    }
    PairOutput output(run.out, PairFormat::Lines);
    for (const HistoryEntry& entry : entries)
        if (!output.line(history_line(entry)))
            break;
    return finish_listing(output, false, run) ? kExitDone : kExitRun;
}

int save_preset_from_terminal(const std::string& name, const std::string& text, const TerminalRun& run)
{
    if (const std::string refused = preset_refusal(name, text); !refused.empty()) {
        say(run.err, "cannot save the preset \"" + name + "\": " + refused);
        return kExitUnfitting;
    }
    if (const Status saved = save_preset({name, text}); !saved) {
        say(run.err, "cannot save the preset \"" + name + "\": " + saved.reason());
        return kExitRun;
    }
    say(run.err, "the preset \"" + name + "\" is saved: " + text);
    return kExitDone;
}

int run_from_terminal(const ProgramOptions& options, TerminalRun run)
{
    if (!options.refused.empty()) {
        say(run.err, options.refused + "; nothing was renamed");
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
    run.format = options.null_records ? PairFormat::NulRecords : PairFormat::Lines;
    run.batch = options.batch;
    run.verbose = options.verbose;
    run.clocks = options.clocks;
    run.companions = !options.no_companions;
    if (options.undo)
        return undo_from_terminal(options.dry_run, run);
    if (options.convert_descriptions)
        return convert_from_terminal(run);
    if (options.history)
        return history_from_terminal(run);
    if (!options.save_preset.empty())
        return save_preset_from_terminal(options.save_preset, options.argument_string, run);
    if (options.dry_run)
        return dry_run(options.argument_string, run);
    return run_without_window(options.folder.empty() ? options.argument_string : std::string(), run);
}

} // namespace nimbrel
