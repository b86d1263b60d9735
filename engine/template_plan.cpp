/*
 * Takes a template from the files' read values to a safe rename order, and folds failures that
 * share a cause into one line each. plan_template reads every file's values and renders each name
 * with a number counted from 1. It lets give_counters see all the names together. It then blanks
 * every name no file could take before handing the pairs to safe_order.
 */
#include "template_plan.h"

#include "platform/ascii.h"
#include "platform/file_ops.h"

#include <unordered_map>

namespace nimbrel {

std::vector<std::string> failures_told_once(const TemplatePlan& plan, const std::vector<std::string>& names)
{
    struct Told {
        std::string first;
        std::size_t more = 0;
    };
    std::vector<Told> told;
    std::unordered_map<std::string, std::size_t> by_cause;  // the reason without the file's name
    for (std::size_t i = 0; i < plan.names.size() && i < names.size(); ++i) {
        const TemplateName& name = plan.names[i];
        if (name.ok)
            continue;
        // A reason that starts with the file's own name is grouped by the rest: "a.jpg: no date"
        // and "b.jpg: no date" give "a.jpg: no date (and 1 more file)". The lines keep the order
        // in which the failures first appear.
        const bool named = name.reason.compare(0, names[i].size(), names[i]) == 0;
        const std::string cause = named ? name.reason.substr(names[i].size()) : name.reason;
        const auto [at, added] = by_cause.try_emplace(cause, told.size());
        if (added)
            told.push_back({name.reason, 0});
        else
            ++told[at->second].more;
    }
    std::vector<std::string> lines;
    for (const Told& one : told)
        lines.push_back(one.more == 0 ? one.first
                                      : one.first + " (and " + std::to_string(one.more)
                                            + (one.more == 1 ? " more file)" : " more files)"));
    return lines;
}

TemplatePlan plan_template(const NameTemplate& made, const TemplatePlanInput& input, Progress* progress,
                           unsigned threads)
{
    TemplatePlan plan;
    const TemplateReads reads = read_template_values(input.directory, input.names, made.needs(), progress, threads);
    if (reads.stopped) {
        plan.stopped = true;
        return plan;
    }
    plan.names.reserve(input.names.size());
    for (std::size_t i = 0; i < input.names.size(); ++i)
        plan.names.push_back(
            made.render(template_values(reads, input.names, i, static_cast<long long>(i) + 1, input.today)));
    give_counters(plan.names, input.ignores_case);

    std::vector<PlannedRename> renames;
    renames.reserve(input.names.size());
    for (std::size_t i = 0; i < input.names.size(); ++i) {
        const TemplateName& name = plan.names[i];
        const bool possible = name.ok && acceptable_name(name.text) && !holds_line_break(name.text)
                              && name.text.size() <= input.name_max;
        // An empty target marks a file that is not to be renamed. The views point into plan.names
        // and input.names, which stay unchanged afterwards.
        renames.push_back({input.names[i], possible ? std::string_view(name.text) : std::string_view()});
    }
    plan.order = safe_order(renames, input.others, input.ignores_case);
    return plan;
}

} // namespace nimbrel
