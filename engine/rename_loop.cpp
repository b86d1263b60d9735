#include "rename_loop.h"

#include "messages.h"

#include "platform/utf8.h"
#include "platform/stop_signals.h"

namespace nimbrel {

RunStart start_run(const OperationDefinition& operation, const Controls& controls)
{
    RunStart start;
    for (const RequiredField& required : operation.required)
        if (!start.field_missing && controls.text(required.field).empty())
            start.field_missing = required.box;
    start.pattern = controls.text(control::suchmuster);
    if (utf8_length(start.pattern) > static_cast<std::size_t>(kNameChars))
        start.pattern_refused = kPatternTooLong.c_str();
    start.order = operation.order;
    return start;
}

LoopEnd run_names(const OperationDefinition& operation, NameSource& names, NameRule& rule, NameStep& step,
                  LoopCounts& counts, Progress* progress, std::size_t total)
{
    std::string name;
    std::string new_name;
    for (;;) {
        if (const int signal = stop_signal()) {
            counts.stopped_by_signal = signal;
            return LoopEnd::Stopped;
        }
        if (progress && !progress->keep_going(counts.handled, total)) {
            counts.stopped_by_user = true;
            return LoopEnd::Stopped;
        }
        switch (names.next(name)) {
        case NameSource::Next::Failed: return LoopEnd::Stopped;
        case NameSource::Next::End: return LoopEnd::Finished;
        case NameSource::Next::Name: break;
        }
        ++counts.handled;
        const RuleFailure failure = rule.make(name, new_name);
        if (failure != RuleFailure::None) {
            const RuleFailurePolicy& policy = rule_failure_policy(operation, failure);
            step.rule_failed(name, policy);
            ++counts.failed;
            if (policy.action == OnRuleFailure::StopRun)
                return LoopEnd::Stopped;
            continue;
        }
        switch (step.rename(name, new_name)) {
        case StepResult::Renamed:
            ++counts.renamed;
            if (new_name == name)
                ++counts.unchanged;
            rule.renamed();
            break;
        case StepResult::NotRenamed:
            ++counts.failed;
            break;
        case StepResult::NoUndoFile:
        case StepResult::Stopped:
            return LoopEnd::Stopped;
        }
    }
}

} // namespace nimbrel
