#include "engine/template/template_planner.h"

#include "engine/control_names.h"
#include "engine/controls.h"
#include "engine/directory_snapshot.h"
#include "engine/template/clock_corrections.h"
#include "engine/template/template_plan.h"

#include "platform/beneath.h"
#include "platform/dir_search.h"
#include "platform/entry_identity.h"
#include "platform/file_ops.h"
#include "platform/memory.h"

#include <algorithm>
#include <ctime>

namespace nimbrel {

namespace {

// The stamps of the files `noted` leaves unknown (all where it is empty), looked at now.
void content_stamps(const std::string& path, const std::vector<std::string>& names, std::vector<ContentStamp>& stamps)
{
    stamps.resize(names.size());
    DirectoryHandle directory;
    if (!directory.open(path))
        return;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (stamps[i].known())
            continue;
        // A file in a folder below: its folder opened beneath the directory, no link followed.
        PathBeneath file;
        if (file.open(directory.fd(), names[i]))
            stamps[i] = content_stamp(file.fd(), file.name);
    }
}

// The names in `folder` (a path below the directory) where the snapshot did not read it: a
// folder a template sends files to, whose names {c} and the safe order must know.
void names_in_folder(const DirectorySnapshot& directory, std::string_view folder, std::vector<std::string>& names)
{
    const auto& read = directory.folders();
    if (folder.empty() || std::find(read.begin(), read.end(), folder) != read.end())
        return;
    DirectoryHandle root;
    if (!root.open(directory.path()))
        return;
    FolderBeneath there;
    if (!there.open(root.fd(), folder))
        return;
    const std::string prefix = std::string(folder) + "/";
    list_entries_at(there.fd(), [&](const ListedEntry& entry) { names.push_back(prefix + std::string(entry.name)); });
}

class TemplatePlanner : public Planner {
public:
    explicit TemplatePlanner(const PlannerContext& context)
        : controls_(context.controls), file_count_(static_cast<std::size_t>(std::max(0LL, context.file_count)))
    {
        if (context.cache) {
            if (!dynamic_cast<KeptValues*>(context.cache->get()))
                *context.cache = std::make_unique<KeptValues>();
            kept_ = static_cast<KeptValues*>(context.cache->get());
        }
    }

    Start start(NameSource& source, const DirectorySnapshot& directory, Progress* progress) override
    {
        TemplatePlanInput input;
        std::vector<std::uint32_t> entries;
        input.names.reserve(file_count_);
        entries.reserve(file_count_);
        for (std::string name;;) {
            const NameSource::Next next = source.next(name);
            if (next == NameSource::Next::Failed)
                return Start::Failed;
            if (next == NameSource::Next::End)
                break;
            input.names.push_back(name);
            entries.push_back(source.entry());
        }
        TemplateError error;
        const NameTemplate made = NameTemplate::parse(controls_.text(control::template_text), error);
        if (!made.ok()) {
            refusal_ = error.message;
            return Start::Refused;
        }
        ClockCorrections clocks;
        std::string clocks_error;
        if (!ClockCorrections::parse(controls_.text(control::template_clocks), clocks, clocks_error)) {
            refusal_ = "camera clocks: " + clocks_error;
            return Start::Refused;
        }
        input.clocks = &clocks;
        input.companions = controls_.is_checked(control::template_companions);
        input.directory = directory.path();
        input.limits = directory.limits();
        input.limits_of = [&directory](std::string_view path) -> const NameLimits& { return directory.limits_of(path); };
        input.folder_names = [&directory](std::string_view folder, std::vector<std::string>& names) {
            names_in_folder(directory, folder, names);
        };
        input.kept = kept_;
        input.order = file_order_of_item(controls_.item_index(control::template_order));
        if (!controls_.names_by_hand().empty())
            input.by_hand = &controls_.names_by_hand();
        {
            std::vector<std::string_view> run(input.names.begin(), input.names.end());
            std::sort(run.begin(), run.end());
            for (std::size_t i = 0; i < directory.size(); ++i)
                if (!std::binary_search(run.begin(), run.end(), directory.name(i)))
                    input.others.push_back(directory.name(i));
        }
        const std::time_t now = std::time(nullptr);
        localtime_r(&now, &input.today);
        // A run (not the preview, which keeps values) notes each file's contents before its
        // values are read, for the rename step to check that it renames the very file read.
        // A photo's read notes it as it reads it; the other files are looked at before.
        stamps_.clear();
        const bool orders_by_values =
            input.order.key != FileOrderKey::Name && input.order.key != FileOrderKey::Natural;
        const bool stamped = !kept_ && (made.needs() != kNeedsNothing || orders_by_values);
        const unsigned needs = made.needs() | file_order_needs(input.order);
        std::vector<ContentStamp> before;
        if (stamped && std::any_of(input.names.begin(), input.names.end(),
                                   [needs](const std::string& name) { return !read_notes_file(needs, name); })) {
            before.resize(input.names.size());
            for (std::size_t i = 0; i < input.names.size(); ++i)
                if (read_notes_file(needs, input.names[i]))
                    before[i].size = 0;  // left to the read: known, for content_stamps to pass by
            content_stamps(input.directory, input.names, before);
        }
        TemplatePlan plan = plan_template(made, input, progress);
        if (plan.stopped)
            return Start::Stopped;
        if (!plan.refusal.empty()) {
            refusal_ = std::move(plan.refusal);
            return Start::Refused;
        }

        if (stamped) {
            // A photo whose read failed is looked at now: it gets no name from its read.
            stamps_ = std::move(plan.stamps);
            stamps_.resize(input.names.size());
            for (std::size_t i = 0; i < before.size(); ++i)
                if (!read_notes_file(needs, input.names[i]))
                    stamps_[i] = before[i];
            std::vector<ContentStamp>().swap(before);
            content_stamps(input.directory, input.names, stamps_);
        }
        names_ = std::move(input.names);
        entries_ = std::move(entries);
        // The steps name the files in the plan's order.
        if (!plan.sequence.empty()) {
            std::vector<std::string> names(names_.size());
            std::vector<std::uint32_t> ordered(entries_.size());
            std::vector<ContentStamp> stamps(stamps_.size());
            for (std::size_t k = 0; k < plan.sequence.size(); ++k) {
                names[k] = std::move(names_[plan.sequence[k]]);
                ordered[k] = entries_[plan.sequence[k]];
                if (plan.sequence[k] < stamps_.size())
                    stamps[k] = stamps_[plan.sequence[k]];
            }
            names_ = std::move(names);
            entries_ = std::move(ordered);
            stamps_ = std::move(stamps);
        }
        directory_ = &directory;
        plan_ = std::move(plan);
        noted_sources_ = nullptr;
        // The reads' and the order's tables are freed; a process keeps what its steps need.
        // The preview, which plans again after every change, keeps its freed memory.
        if (!kept_)
            give_back_freed_memory();
        phase_ = Phase::Failed;
        next_ = 0;
        return Start::Planned;
    }

    // Files without a name first, in the plan's order; then the renames in the safe order;
    // names no file can have last, for the rename step to refuse as on every page.
    NameSource::Next next(PlannedStep& step) override
    {
        for (;;) {
            switch (phase_) {
            case Phase::Failed:
                for (; next_ < names_.size(); ++next_) {
                    if (plan_.names[next_].ok)
                        continue;
                    step.old_name = names_[next_];
                    step.new_name.clear();
                    step.failure = RuleFailure::NoValue;
                    step.reason.assign(plan_.names[next_].reason);
                    step.entry = entries_[next_++];
                    return NameSource::Next::Name;
                }
                phase_ = Phase::Ordered;
                next_ = 0;
                break;
            case Phase::Ordered:
                if (next_ < plan_.order.steps.size()) {
                    const RenameStep& ordered = plan_.order.steps[next_++];
                    step.old_name.assign(plan_.order.from(ordered, names_[ordered.entry]));
                    step.new_name.assign(plan_.order.to(ordered, plan_.names[ordered.entry].text));
                    step.kind = ordered.kind;
                    step.failure = RuleFailure::None;
                    if (ordered.kind != StepKind::FromTemporary) {
                        step.entry = entries_[ordered.entry];
                        if (ordered.entry < stamps_.size())
                            step.read = stamps_[ordered.entry];
                    }
                    if (ordered.kind == StepKind::Rename) {
                        // Most files share their sources: the note is made once for them.
                        const ValueSources& sources = plan_.names[ordered.entry].sources;
                        if (&sources != noted_sources_) {
                            note_ = template_note(sources, {}, 0);
                            noted_sources_ = &sources;
                        }
                        step.note = note_;
                    } else if (ordered.kind == StepKind::FromTemporary) {
                        step.note = template_note(plan_.names[ordered.entry].sources, step.old_name, ordered.cycle);
                    }
                    return NameSource::Next::Name;
                }
                phase_ = Phase::Impossible;
                next_ = 0;
                break;
            case Phase::Impossible:
                for (; next_ < names_.size(); ++next_) {
                    const PlannedNames::Name made = plan_.names[next_];
                    if (!made.ok || check_new_path(made.text, directory_->limits_of(made.text)).ok())
                        continue;
                    step.old_name = names_[next_];
                    step.new_name.assign(made.text);
                    step.failure = RuleFailure::None;
                    step.entry = entries_[next_++];
                    return NameSource::Next::Name;
                }
                return NameSource::Next::End;
            }
        }
    }

    std::string refusal() const override { return refusal_; }

private:
    enum class Phase { Failed, Ordered, Impossible };
    const Controls& controls_;
    std::size_t file_count_ = 0;  // the names the process works on, as the runner counted them
    KeptValues* kept_ = nullptr;
    std::vector<std::string> names_;
    std::vector<std::uint32_t> entries_;
    std::vector<ContentStamp> stamps_;  // one a name in a run whose values are read
    const DirectorySnapshot* directory_ = nullptr;  // the process's, which outlives its steps
    TemplatePlan plan_;
    Phase phase_ = Phase::Failed;
    std::size_t next_ = 0;
    const ValueSources* noted_sources_ = nullptr;  // the sources of `note_`
    std::string note_;
    std::string refusal_;
};

} // namespace

std::unique_ptr<Planner> make_template_planner(const PlannerContext& context)
{
    return std::make_unique<TemplatePlanner>(context);
}

} // namespace nimbrel
