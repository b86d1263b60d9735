#include "engine/template/template_plan.h"

#include "platform/ascii.h"
#include "platform/beneath.h"
#include "platform/file_ops.h"
#include "platform/memory.h"

#include "engine/name_rules.h"

#include <algorithm>
#include <cstdint>

#include "engine/messages.h"

namespace nimbrel {

std::vector<std::string> failures_told_once(const TemplatePlan& plan, const std::vector<std::string>& names)
{
    ToldOnce told;
    for (std::size_t i = 0; i < plan.names.size() && i < names.size(); ++i)
        if (!plan.names[i].ok)
            told.add(names[i], std::string(plan.names[i].reason));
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
    if (sources.with)
        part(sources.with);
    if (sources.used & kValueTaken) {
        std::string taken = template_value_word(kValueTaken);
        if (sources.taken_from && *sources.taken_from)
            taken.append(": ").append(sources.taken_from);
        if (sources.corrected)
            taken.append(", corrected ").append(sources.corrected);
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
    for (unsigned bit = 1; bit <= kMediaValues; bit <<= 1)
        if (sources.used & kMediaValues & bit)
            part(template_value_word(static_cast<TemplateValue>(bit)));
    for (const TemplateValue value : {kValueModified, kValueSize, kValueHash, kValueName, kValueExt, kValueNumber, kValueToday})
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

CompanionKind companion_kind(std::string_view name)
{
    static const struct {
        std::string_view extension;
        CompanionKind kind;
    } kinds[] = {
        {"cr2", CompanionKind::Raw},    {"cr3", CompanionKind::Raw},    {"nef", CompanionKind::Raw},
        {"nrw", CompanionKind::Raw},    {"arw", CompanionKind::Raw},    {"dng", CompanionKind::Raw},
        {"orf", CompanionKind::Raw},    {"rw2", CompanionKind::Raw},    {"raf", CompanionKind::Raw},
        {"pef", CompanionKind::Raw},    {"srw", CompanionKind::Raw},    {"jpg", CompanionKind::Image},
        {"jpeg", CompanionKind::Image}, {"heic", CompanionKind::Image}, {"heif", CompanionKind::Image},
        {"avif", CompanionKind::Image}, {"tif", CompanionKind::Image},  {"tiff", CompanionKind::Image},
        {"png", CompanionKind::Image},  {"mov", CompanionKind::Video},  {"mp4", CompanionKind::Video},
        {"xmp", CompanionKind::Sidecar},
    };
    const std::size_t stem = stem_of(name).size();
    if (stem >= name.size())
        return CompanionKind::None;
    const std::string_view extension = name.substr(stem + 1);
    for (const auto& known : kinds)
        if (ascii_equal_folded(extension, known.extension))
            return known.kind;
    return CompanionKind::None;
}

namespace {

// Which file of a set gives the others their stem: a RAW before an image before a video.
int lead_rank(CompanionKind kind)
{
    switch (kind) {
    case CompanionKind::Raw: return 0;
    case CompanionKind::Image: return 1;
    case CompanionKind::Video: return 2;
    default: return 3;
    }
}

const char* goes_with(CompanionKind lead)
{
    switch (lead) {
    case CompanionKind::Raw: return "the stem of its RAW file";
    case CompanionKind::Image: return "the stem of its image";
    default: return "the stem of its video";
    }
}

// The sets of files that share a stem, each given to its lead: units[i] is the file whose
// values and stem file i takes (i itself for a file alone). A sidecar named after a whole
// name ("IMG_1.CR3.xmp") is left to `whole_sidecars`, to follow that file's final name.
void find_companions(const std::vector<std::string>& names, const PlannedNames& made, bool ignores_case,
                     std::vector<std::size_t>& units, std::vector<std::pair<std::size_t, std::size_t>>& whole_sidecars)
{
    units.resize(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        units[i] = i;
    const auto compare = [ignores_case](std::string_view a, std::string_view b) {
        const std::size_t n = std::min(a.size(), b.size());
        for (std::size_t k = 0; k < n; ++k) {
            const unsigned char x = ignores_case ? ascii_upper(a[k]) : static_cast<unsigned char>(a[k]);
            const unsigned char y = ignores_case ? ascii_upper(b[k]) : static_cast<unsigned char>(b[k]);
            if (x != y)
                return x < y ? -1 : 1;
        }
        return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
    };
    std::vector<std::uint32_t> media;  // by stem
    for (std::size_t i = 0; i < names.size(); ++i)
        if (companion_kind(names[i]) != CompanionKind::None)
            media.push_back(static_cast<std::uint32_t>(i));
    std::sort(media.begin(), media.end(), [&](std::uint32_t a, std::uint32_t b) {
        return compare(stem_of(names[a]), stem_of(names[b])) < 0;
    });
    // Whole names of the media files, sorted, for the sidecars named after one.
    std::vector<std::uint32_t> whole(media);
    std::sort(whole.begin(), whole.end(), [&](std::uint32_t a, std::uint32_t b) { return compare(names[a], names[b]) < 0; });
    for (std::size_t start = 0; start < media.size();) {
        std::size_t end = start + 1;
        while (end < media.size() && compare(stem_of(names[media[start]]), stem_of(names[media[end]])) == 0)
            ++end;
        // The lead: the best kind among the set's files that got a name, the page's order next.
        std::size_t lead = SIZE_MAX;
        for (std::size_t k = start; k < end; ++k) {
            const std::size_t i = media[k];
            const CompanionKind kind = companion_kind(names[i]);
            if (kind == CompanionKind::Sidecar || !made[i].ok)
                continue;
            if (lead == SIZE_MAX || lead_rank(kind) < lead_rank(companion_kind(names[lead])) ||
                (lead_rank(kind) == lead_rank(companion_kind(names[lead])) && i < lead))
                lead = i;
        }
        if (lead != SIZE_MAX && end - start > 1)
            for (std::size_t k = start; k < end; ++k)
                units[media[k]] = lead;
        start = end;
    }
    for (const std::uint32_t i : media) {
        if (companion_kind(names[i]) != CompanionKind::Sidecar || units[i] != i)
            continue;
        const std::string_view stem = stem_of(names[i]);
        const auto found = std::lower_bound(whole.begin(), whole.end(), stem, [&](std::uint32_t a, std::string_view b) {
            return compare(names[a], b) < 0;
        });
        if (found != whole.end() && compare(names[*found], stem) == 0 &&
            companion_kind(names[*found]) != CompanionKind::Sidecar)
            whole_sidecars.emplace_back(i, *found);
    }
}

} // namespace

namespace {

// Whether the date taken is corrected by the camera's model for `needs`; the model is then
// read too.
bool corrects_clocks(const TemplatePlanInput& input, unsigned& needs)
{
    const bool correcting = input.clocks && !input.clocks->empty() && (needs & kNeedsPhotoDate);
    if (correcting)
        needs |= kNeedsCamera;
    return correcting;
}

// The date taken as {taken} reads it, a camera clock's correction included.
FileOrderValue taken_value(const FileValues& file, const TemplatePlanInput& input, bool correcting)
{
    if (file.taken_read != MediaRead::Value)
        return {};
    long long shift = 0;
    if (correcting && file.more)
        if (const ClockCorrection* correction = input.clocks->find(file.more->media.model))
            shift = correction->seconds;
    return {true, file.taken.shifted(shift).wall_seconds()};
}

// The plan's order as positions into input.names; empty where it is theirs (by bytes).
std::vector<std::size_t> sequence_of(const TemplatePlanInput& input, const TemplateReads& reads, bool correcting)
{
    if (input.order == FileOrder())
        return {};
    std::vector<FileOrderValue> values;
    if (file_order_needs(input.order) != kNeedsNothing) {
        values.reserve(reads.files.size());
        for (const FileValues& file : reads.files) {
            switch (input.order.key) {
            case FileOrderKey::Taken: values.push_back(taken_value(file, input, correcting)); break;
            case FileOrderKey::Modified: values.push_back({true, file.modified}); break;
            case FileOrderKey::Size: values.push_back({file.size >= 0, file.size}); break;
            case FileOrderKey::Name:
            case FileOrderKey::Natural: break;
            }
        }
    }
    return file_sequence(input.order, input.names, values);
}

TemplatePlan plan_read(const NameTemplate& made, const TemplatePlanInput& input, TemplateReads& reads,
                       bool correcting);

} // namespace

unsigned file_order_needs(FileOrder order)
{
    switch (order.key) {
    case FileOrderKey::Taken: return kNeedsPhotoDate;
    case FileOrderKey::Modified: return kNeedsModified;
    case FileOrderKey::Size: return kNeedsSize;
    case FileOrderKey::Name:
    case FileOrderKey::Natural: break;
    }
    return kNeedsNothing;
}

std::vector<std::string> names_in_file_order(const TemplatePlanInput& input, Progress* progress, bool& stopped)
{
    unsigned needs = file_order_needs(input.order);
    const bool correcting = corrects_clocks(input, needs);
    const TemplateReads reads = read_template_values(input.directory, input.names, needs, progress, 0, input.kept);
    stopped = reads.stopped;
    if (stopped)
        return {};
    const std::vector<std::size_t> sequence = sequence_of(input, reads, correcting);
    if (sequence.empty())
        return input.names;
    std::vector<std::string> names;
    names.reserve(sequence.size());
    for (const std::size_t i : sequence)
        names.push_back(input.names[i]);
    return names;
}

TemplatePlan plan_template(const NameTemplate& made, const TemplatePlanInput& input, Progress* progress,
                           unsigned threads)
{
    unsigned needs = made.needs() | file_order_needs(input.order);
    // A correction goes by the camera's model: read it where the date taken is read.
    const bool correcting = corrects_clocks(input, needs);
    TemplateReads reads = read_template_values(input.directory, input.names, needs, progress, threads, input.kept);
    if (reads.stopped) {
        TemplatePlan plan;
        plan.stopped = true;
        return plan;
    }
    std::vector<std::size_t> sequence = sequence_of(input, reads, correcting);
    if (sequence.empty()) {
        TemplatePlan plan = plan_read(made, input, reads, correcting);
        plan.stamps = std::move(reads.stamps);
        return plan;
    }
    // The names and their values in the plan's order: {n} counts in it, {c} is given in it.
    TemplatePlanInput ordered = input;
    TemplateReads ordered_reads;
    ordered_reads.files.reserve(sequence.size());
    for (std::size_t k = 0; k < sequence.size(); ++k) {
        ordered.names[k] = input.names[sequence[k]];
        ordered_reads.files.push_back(std::move(reads.files[sequence[k]]));
    }
    TemplatePlan plan = plan_read(made, ordered, ordered_reads, correcting);
    plan.sequence = std::move(sequence);
    plan.stamps = std::move(reads.stamps);
    return plan;
}

namespace {

TemplatePlan plan_read(const NameTemplate& made, const TemplatePlanInput& input, TemplateReads& reads,
                       bool correcting)
{
    TemplatePlan plan;
    if (input.by_hand && input.by_hand->every_file)
        for (const std::string& name : input.names)
            if (input.by_hand->names.find(name) == input.by_hand->names.end()) {
                plan.refusal = name + " is not in the edited list: the folder's files changed while it was edited";
                return plan;
            }
    FileView view;
    // {folder} of a file in the directory itself: the directory's own name.
    const std::string_view root_name = last_part(std::string_view(input.directory).substr(
        0, input.directory.size() > 1 && input.directory.back() == '/' ? input.directory.size() - 1 : std::string::npos));
    const auto render = [&](std::size_t i) {
        const ClockCorrection* correction = nullptr;
        if (correcting && reads.files[i].more)
            correction = input.clocks->find(reads.files[i].more->media.model);
        TemplateValues values = template_values(reads, input.names, i, static_cast<long long>(i) + 1, input.today,
                                                view, correction ? correction->seconds : 0,
                                                correction ? correction->note : nullptr);
        if (values.folder.empty())
            values.folder = root_name;
        values.volume = &input.limits.volume;
        return made.render(values);
    };
    // Reserved pages that are never written cost no memory.
    plan.names.reserve(input.names.size(), input.names.size() * 64);
    for (std::size_t i = 0; i < input.names.size(); ++i)
        plan.names.push_back(render(i));

    std::vector<std::size_t> units;
    std::vector<std::pair<std::size_t, std::size_t>> whole_sidecars;
    if (input.companions) {
        find_companions(input.names, plan.names, input.limits.ignores_case, units, whole_sidecars);
        // A companion's name is the lead's, made with the lead's values and the companion's
        // own extension; where the template names no extension, the lead's stem and its own.
        std::string synthetic;
        for (std::size_t i = 0; i < units.size(); ++i) {
            const std::size_t lead = units[i];
            if (lead == i)
                continue;
            const std::string_view own = last_part(input.names[i]);
            const std::size_t own_stem = stem_of(own).size();
            synthetic.assign(stem_of(last_part(input.names[lead])));
            synthetic.append(own.substr(own_stem));
            const ClockCorrection* correction = nullptr;
            if (correcting && reads.files[lead].more)
                correction = input.clocks->find(reads.files[lead].more->media.model);
            TemplateValues values = template_values(reads, input.names, lead, static_cast<long long>(lead) + 1,
                                                    input.today, view, correction ? correction->seconds : 0,
                                                    correction ? correction->note : nullptr);
            values.name = synthetic;
            if (values.folder.empty())
                values.folder = root_name;
            values.volume = &input.limits.volume;
            TemplateName name = made.render(values);
            if (name.ok && name.text == plan.names[lead].text) {
                const std::string_view lead_text = plan.names[lead].text;
                name.text.assign(stem_of(lead_text));
                name.text.append(own.substr(own_stem));
            }
            name.sources.with = goes_with(companion_kind(input.names[lead]));
            plan.names.set(i, name);
        }
    }
    // A file keeps its own folder unless the template's own text names one ('/'), from the
    // directory: a value's '/' is '_' already.
    // The values read are not needed from here on. A rename process gives their pages back
    // before the counters' and the order's tables take their own (the preview, which plans
    // again at every change, keeps them).
    std::vector<FileValues>().swap(reads.files);
    if (!input.kept)
        give_back_freed_memory();
    for (std::size_t i = 0; i < input.names.size(); ++i) {
        const PlannedNames::Name name = plan.names[i];
        const std::string_view folder = folder_part(input.names[i]);
        if (name.ok && !folder.empty() && name.text.find('/') == std::string::npos)
            plan.names.set_text(i, std::string(folder) + "/" + std::string(name.text));
    }
    // The names of the folders the run sends files to that were not read with the directory.
    std::vector<std::string> folder_names;
    std::vector<std::string_view> others(input.others.begin(), input.others.end());
    if (input.folder_names) {
        std::vector<std::string_view> targets;
        for (std::size_t i = 0; i < plan.names.size(); ++i)
            if (const PlannedNames::Name name = plan.names[i]; name.ok && name.text.find('/') != std::string::npos)
                targets.push_back(folder_part(name.text));
        std::sort(targets.begin(), targets.end());
        targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
        for (const std::string_view folder : targets)
            input.folder_names(folder, folder_names);
        others.insert(others.end(), folder_names.begin(), folder_names.end());
    }
    give_counters(
        plan.names, input.limits.ignores_case, others.size() + input.names.size(),
        [&](std::size_t e) { return e < others.size() ? others[e] : std::string_view(input.names[e - others.size()]); },
        &input.names, input.companions ? &units : nullptr);
    if (!input.kept)
        give_back_freed_memory();
    for (const auto& [sidecar, file] : whole_sidecars) {
        if (!plan.names[file].ok)
            continue;
        const std::string_view own = input.names[sidecar];
        TemplateName name = plan.names.copy(file);
        name.text.append(own.substr(stem_of(own).size()));
        name.sources.with = "the name of its file";
        plan.names.set(sidecar, name);
    }
    // Names typed by hand take the planned ones' place while the fields plan what they
    // planned when the names were typed; the safe order and the checks take them as any.
    if (input.by_hand)
        for (std::size_t i = 0; i < input.names.size(); ++i) {
            const auto typed = input.by_hand->names.find(input.names[i]);
            if (typed == input.by_hand->names.end())
                continue;
            const PlannedNames::Name planned = plan.names[i];
            if (typed->second.planned && *typed->second.planned != (planned.ok ? planned.text : std::string_view()))
                continue;
            TemplateName name;
            name.ok = true;
            name.text = typed->second.typed;
            name.sources.with = kTypedByHand;
            // A typed name moves no file to another folder: its folder part, if any, is the
            // one the fields plan for it.
            if (folder_part(name.text) != folder_part(planned.ok ? planned.text : input.names[i])) {
                name.ok = false;
                name.reason = std::string(kRefusedName);
            }
            plan.names.set(i, name);
        }

    std::vector<bool> possible(input.names.size());
    for (std::size_t i = 0; i < input.names.size(); ++i) {
        const PlannedNames::Name name = plan.names[i];
        possible[i] =
            name.ok && check_new_path(name.text, input.limits_of ? input.limits_of(name.text) : input.limits).ok();
    }
    plan.order = safe_order(
        input.names.size(), [&input](std::size_t i) { return std::string_view(input.names[i]); },
        [&](std::size_t i) { return possible[i] ? plan.names[i].text : std::string_view(); }, others,
        input.limits.ignores_case);
    return plan;
}

} // namespace

} // namespace nimbrel
