#include "engine/template/template_plan.h"

#include "platform/ascii.h"
#include "platform/file_ops.h"

#include "engine/messages.h"
#include "engine/volume_rules.h"

namespace nimbrel {

std::vector<std::string> failures_told_once(const TemplatePlan& plan, const std::vector<std::string>& names)
{
    ToldOnce told;
    for (std::size_t i = 0; i < plan.names.size() && i < names.size(); ++i)
        if (!plan.names[i].ok)
            told.add(names[i], plan.names[i].reason);
    return told.lines();
}

bool name_possible(const TemplateName& name, const FileSystem& volume)
{
    return name.ok && acceptable_name(name.text) && !holds_line_break(name.text) && fit_on_volume(volume, name.text);
}

TemplatePlan plan_template(const NameTemplate& made, const TemplatePlanInput& input, Progress* progress,
                           unsigned threads)
{
    TemplatePlan plan;
    const TemplateReads reads = read_template_values(input.directory, input.names, made.needs(), progress, threads, input.kept);
    if (reads.stopped) {
        plan.stopped = true;
        return plan;
    }
    plan.names.reserve(input.names.size());
    for (std::size_t i = 0; i < input.names.size(); ++i) {
        TemplateValues values = template_values(reads, input.names, i, static_cast<long long>(i) + 1, input.today);
        values.volume = &input.volume;
        plan.names.push_back(made.render(values));
    }
    give_counters(plan.names, input.ignores_case);

    std::vector<PlannedRename> renames;
    renames.reserve(input.names.size());
    for (std::size_t i = 0; i < input.names.size(); ++i) {
        const TemplateName& name = plan.names[i];
        renames.push_back({input.names[i], name_possible(name, input.volume) ? std::string_view(name.text)
                                                                              : std::string_view()});
    }
    plan.order = safe_order(renames, input.others, input.ignores_case);
    return plan;
}

} // namespace nimbrel
