#include "template_plan.h"

#include "platform/ascii.h"
#include "platform/file_ops.h"

namespace nimbrel {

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
        renames.push_back({input.names[i], possible ? std::string_view(name.text) : std::string_view()});
    }
    plan.order = safe_order(renames, input.others, input.ignores_case);
    return plan;
}

} // namespace nimbrel
