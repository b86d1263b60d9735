/*
 * start_run reads the fields into a RunStart: the required-field box, the pattern, the order, and
 * the folder depth or the picked files. run_plan starts the planner and then hands its steps one
 * by one to the StepAction, counting into the caller's LoopCounts. Every exit after the start goes
 * through end(), so the reasons gathered for TellOnce are told together even when the run stops.
 */
#include "plan_runner.h"

#include "directory_snapshot.h"

#include "messages.h"

#include "platform/stop_signals.h"
#include "platform/utf8.h"

namespace nimbrel {

RunStart start_run(const OperationDefinition& operation, const Controls& controls)
{
    RunStart start;
    // Only the first empty required field's box is kept.
    for (const RequiredField& required : operation.required)
        if (!start.field_missing && controls.text(required.field).empty())
            start.field_missing = required.box;
    start.order = operation.order;
    if ((start.picked = controls.picked_files()))
        return start;  // the pattern box names the picked files
    start.pattern = controls.text(control::search_pattern);
    if (utf8_length(start.pattern) > static_cast<std::size_t>(kNameChars))
        start.pattern_refused = kPatternTooLong.c_str();
    if (operation.across_folders) {
        // The check box reaches every depth below for the pattern typed.
        if (!operation.subfolders.empty() && controls.is_checked(operation.subfolders) &&
            !pattern_reach(start.pattern).across_folders() && !start.pattern.empty())
            start.pattern = "**/" + start.pattern;
        start.depth = pattern_reach(start.pattern).read_depth();
    }
    return start;
}

LoopEnd run_plan(const OperationDefinition& operation, Planner& planner, NameSource& names,
                 const DirectorySnapshot& directory, StepAction& action, LoopCounts& counts, Progress* progress,
                 std::size_t total)
{
    switch (planner.start(names, directory, progress)) {
    case Planner::Start::Planned: break;
    // The names could not be read and their box is already shown, so nothing more is told.
    case Planner::Start::Failed: return LoopEnd::Stopped;
    case Planner::Start::Stopped:
        counts.stopped_by_user = true;
        return LoopEnd::Stopped;
    case Planner::Start::Refused: {
        counts.refused = true;
        const std::string reason = planner.refusal();
        action.refused(reason.empty() ? std::string(operation.refused_box)
                                      : std::string(operation.refused_box) + "\n" + reason);
        return LoopEnd::Stopped;
    }
    }

    ToldOnce told_once;
    const auto end = [&](LoopEnd how) {
        const std::vector<std::string> lines = told_once.lines();
        if (!lines.empty())
            action.tell_once(lines);
        return how;
    };
    PlannedStep step;
    for (;;) {
        if (const int signal = stop_signal()) {
            counts.stopped_by_signal = signal;
            return end(LoopEnd::Stopped);
        }
        if (progress && !progress->keep_going(counts.handled, total)) {
            counts.stopped_by_user = true;
            return end(LoopEnd::Stopped);
        }
        // The step is reused, so the fields a planner may leave unset are reset here; old_name,
        // new_name and failure are not reset.
        step.kind = StepKind::Rename;
        step.entry = kNoEntry;
        step.read = {};
        step.reason.clear();
        step.note.clear();
        switch (planner.next(step)) {
        case NameSource::Next::Failed: return end(LoopEnd::Stopped);
        case NameSource::Next::End: return end(LoopEnd::Finished);
        case NameSource::Next::Name: break;
        }
        // A file of a cycle takes two steps, and only the step from its temporary name counts it
        // as handled.
        if (!step.temporary())
            ++counts.handled;
        if (step.failure != RuleFailure::None) {
            const RuleFailurePolicy& policy = rule_failure_policy(operation, step.failure);
            ++counts.failed;
            if (policy.action == OnRuleFailure::TellOnce)
                told_once.add(step.old_name, step.reason.empty() ? policy.box(step.old_name) : step.reason);
            action.rule_failed(step, policy);
            if (policy.action == OnRuleFailure::StopRun)
                return end(LoopEnd::Stopped);
            continue;
        }
        switch (action.rename(step)) {
        case StepResult::Renamed:
            if (step.temporary()) {
                ++counts.temporary_steps;
            } else {
                ++counts.renamed;
                if (step.new_name == step.old_name)
                    ++counts.unchanged;
            }
            // Only a done step reaches the planner's renamed(), so a failed step leaves a rule's
            // state as it was.
            planner.renamed(step);
            break;
        case StepResult::NotRenamed:
            ++counts.failed;
            break;
        case StepResult::NoUndoFile:
        case StepResult::Stopped:
            return end(LoopEnd::Stopped);
        }
    }
}

} // namespace nimbrel
