#include "engine/template/template_plan.h"

#include "platform/ascii.h"
#include "platform/file_ops.h"

#include "engine/messages.h"

namespace nimbrel {

std::vector<std::string> failures_told_once(const TemplatePlan& plan, const std::vector<std::string>& names)
{
    ToldOnce told;
    for (std::size_t i = 0; i < plan.names.size() && i < names.size(); ++i)
        if (!plan.names[i].ok)
            told.add(names[i], plan.names[i].reason);
    return told.lines();
}

std::string template_note(const ValueSources& sources, std::string_view temporary, std::size_t cycle_files)
{
    std::string note;
    const auto part = [&note](const std::string& text) {
        if (!note.empty())
            note += "; ";
        note += text;
    };
    if (sources.used & kValueTaken) {
        std::string taken = template_value_word(kValueTaken);
        if (sources.taken_from && *sources.taken_from)
            taken.append(": EXIF ").append(sources.taken_from);
        part(taken);
    }
    std::string tags;
    for (unsigned bit = 1; bit <= kTagValues; bit <<= 1) {
        if ((sources.used & kTagValues & bit) == 0)
            continue;
        tags += tags.empty() ? "tags: " : ", ";
        tags += template_value_word(static_cast<TemplateValue>(bit));
    }
    if (!tags.empty())
        part(tags);
    for (const TemplateValue value : {kValueModified, kValueName, kValueExt, kValueNumber, kValueToday})
        if (sources.used & value)
            part(template_value_word(value));
    if (sources.missing) {
        std::string missing;
        for (unsigned bit = 1; bit <= sources.missing; bit <<= 1) {
            if ((sources.missing & bit) == 0)
                continue;
            missing += missing.empty() ? "no " : " or ";
            missing += template_value_word(static_cast<TemplateValue>(bit));
        }
        note += note.empty() ? missing : " (" + missing + ")";
    }
    // The way through a temporary name first: the column is cut at its right.
    if (!temporary.empty()) {
        const std::string way = (cycle_files == 2 ? std::string("a swap") : "a cycle of " + files_phrase(cycle_files)) +
                                ", through the temporary name " + std::string(temporary);
        note = note.empty() ? way : way + "; " + note;
    }
    return note;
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
        values.volume = &input.limits.volume;
        plan.names.push_back(made.render(values));
    }
    give_counters(plan.names, input.limits.ignores_case);

    std::vector<PlannedRename> renames;
    renames.reserve(input.names.size());
    for (std::size_t i = 0; i < input.names.size(); ++i) {
        const TemplateName& name = plan.names[i];
        const bool possible = name.ok && check_new_name(name.text, input.limits).ok();
        renames.push_back({input.names[i], possible ? std::string_view(name.text) : std::string_view()});
    }
    plan.order = safe_order(renames, input.others, input.limits.ignores_case);
    return plan;
}

} // namespace nimbrel
