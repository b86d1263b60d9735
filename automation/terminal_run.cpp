#include "terminal_run.h"

#include "engine/field_values.h"
#include "engine/messages.h"
#include "engine/rename_engine.h"
#include "engine/rename_plan.h"
#include "engine/session.h"
#include "engine/working_files.h"
#include "platform/errors.h"
#include "platform/file_ops.h"
#include "platform/temp_dir.h"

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

} // namespace

std::string help_text()
{
    return std::string(kUsageText) +
           "\n"
           "nimbrel                 the window (it needs a display)\n"
           "nimbrel -n, --dry-run ARGUMENT-STRING\n"
           "                        print what the argument string would rename, rename nothing\n"
           "nimbrel -h, --help      print this text\n"
           "nimbrel --version       print the version\n";
}

Answer TerminalBoxes::ask(const std::string& title, const std::string& text, Buttons buttons)
{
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
    try {
        files = WorkingFiles::in_folder(private_temp_dir());
    } catch (const PlatformError& error) {
        say(run.err, error.what());
        return kExitRun;
    }
    FieldValues fields;
    TerminalBoxes boxes(run.err);
    Session session;
    session.tell = [&run](const std::string& text) { say(run.err, text); };
    const OperationDefinition* operation = examine(command_line, fields, boxes, session, run);
    if (!operation)
        return kExitUnfitting;

    // The run asks for its end when its undo file is complete; the caller ends it.
    RenameEngine engine(fields, boxes, session, files);
    try {
        engine.go(operation->operation);
    } catch (const PlatformError& error) {
        say(run.err, error.what());
    }
    return kExitRun;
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
    if (!operation)
        return kExitUnfitting;

    const RenamePlan plan = plan_rename(operation->operation, fields, current_directory());
    std::string line;
    for (const PlanEntry& entry : plan.entries) {
        line.assign(entry.old_name);
        if (!entry.new_name.empty() || entry.renamed())
            line.append(" -> ").append(entry.new_name);
        if (!entry.renamed())
            line.append(" (fails: ").append(entry.reason).append(")");
        std::fprintf(run.out, "%s\n", line.c_str());
    }
    std::fflush(run.out);
    if (!plan.stop.empty())
        say(run.err, plan.stop);
    say(run.err, plan_summary(plan));
    return plan.failed == 0 && plan.stop.empty() ? kExitDone : kExitRun;
}

} // namespace nimbrel
