/*
 * Checks an operation's fields before a rename process starts, then drives the per-name loop: each
 * name from the source gets its new name from the rule and goes to the step, with every outcome
 * counted in LoopCounts. A rule that plans first receives every name at once, puts them in its own
 * order, and the loop then runs over that list through ListedNames. Stop signals and the progress
 * are checked before each name, so a stop always falls between two names.
 */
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
    start.pattern = controls.text(control::search_pattern);
    // The length is counted in UTF-8 characters, not bytes, so a pattern of kNameChars characters
    // passes however many bytes it takes.
    if (utf8_length(start.pattern) > static_cast<std::size_t>(kNameChars))
        start.pattern_refused = kPatternTooLong.c_str();
    start.order = operation.order;
    return start;
}

namespace {

// The names a planning rule put in its order.
class ListedNames : public NameSource {
public:
    explicit ListedNames(const std::vector<std::string>& names) : names_(names) {}
    Next next(std::string& name) override
    {
        if (next_ == names_.size())
            return Next::End;
        name = names_[next_++];
        return Next::Name;
    }

private:
    // Held by reference: the vector must outlive the source, as `all` does in run_names until
    // each_name returns.
    const std::vector<std::string>& names_;
    std::size_t next_ = 0;
};

LoopEnd each_name(const OperationDefinition& operation, NameSource& names, NameRule& rule, NameStep& step,
                  LoopCounts& counts, Progress* progress, std::size_t total);

} // namespace

LoopEnd run_names(const OperationDefinition& operation, NameSource& names, NameRule& rule, NameStep& step,
                  LoopCounts& counts, Progress* progress, std::size_t total, const std::string& directory)
{
    if (!rule.plans())
        return each_name(operation, names, rule, step, counts, progress, total);
    std::vector<std::string> all;
    std::string name;
    // Every name is read before planning, so a failing source stops the process before any rename.
    for (bool more = true; more;) {
        switch (names.next(name)) {
        case NameSource::Next::Failed: return LoopEnd::Stopped;
        case NameSource::Next::End: more = false; break;
        case NameSource::Next::Name: all.push_back(name); break;
        }
    }
    // Taken before plan() because plan() may reorder `all`; on a refusal only this first name is
    // counted, as handled and failed.
    const std::string first = all.empty() ? std::string() : all.front();
    switch (rule.plan(all, directory, progress)) {
    case NameRule::PlanResult::Planned: break;
    case NameRule::PlanResult::Stopped:
        counts.stopped_by_user = true;
        return LoopEnd::Stopped;
    case NameRule::PlanResult::Refused:
        if (!first.empty()) {
            ++counts.handled;
            ++counts.failed;
        }
        step.rule_failed(first, rule_failure_policy(operation, RuleFailure::BadTemplate), rule.reason());
        return LoopEnd::Stopped;
    }
    ListedNames planned(all);
    return each_name(operation, planned, rule, step, counts, progress, total);
}

namespace {

LoopEnd each_name(const OperationDefinition& operation, NameSource& names, NameRule& rule, NameStep& step,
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
        const RuleFailure failure = rule.make(name, new_name);
        // A step aside to a temporary name is not a name of its own: three planned steps with one
        // step aside give handled 2 and steps_aside 1.
        const bool extra = rule.extra_step();
        if (!extra)
            ++counts.handled;
        // A rule failure counts as failed even on an extra step; the policy alone decides whether
        // the loop goes on.
        if (failure != RuleFailure::None) {
            const RuleFailurePolicy& policy = rule_failure_policy(operation, failure);
            step.rule_failed(name, policy, rule.reason());
            ++counts.failed;
            if (policy.action == OnRuleFailure::StopRun)
                return LoopEnd::Stopped;
            continue;
        }
        switch (step.rename(name, new_name)) {
        case StepResult::Renamed:
            if (extra) {
                ++counts.steps_aside;
            } else {
                ++counts.renamed;
                if (new_name == name)
                    ++counts.unchanged;
            }
            rule.renamed();
            break;
        case StepResult::NotRenamed:
            ++counts.failed;
            break;
        // Neither result counts the name as failed: the process ends at once, before the next
        // name.
        case StepResult::NoUndoFile:
        case StepResult::Stopped:
            return LoopEnd::Stopped;
        }
    }
}

} // namespace

} // namespace nimbrel
