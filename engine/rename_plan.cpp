#include "rename_plan.h"

#include "directory_snapshot.h"
#include "messages.h"
#include "name_table.h"
#include "new_name_check.h"
#include "plan_runner.h"

#include "platform/ascii.h"
#include "platform/beneath.h"
#include "platform/dir_search.h"
#include "platform/errors.h"
#include "platform/file_ops.h"
#include "platform/utf8.h"
#include "platform/wildcard.h"

#include <algorithm>
#include <unordered_map>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbrel {

namespace {

// Blocks of this size hold the names; a longer text gets a block of its own.
constexpr std::size_t kTextBlock = 64 * 1024;

} // namespace

std::string_view PlanText::keep(std::string_view text)
{
    if (text.empty())
        return {};
    if (text.size() > room_) {
        const std::size_t size = std::max(text.size(), kTextBlock);
        blocks_.emplace_back(new char[size]);  // not zeroed: every byte is written before it is read
        used_ = 0;
        room_ = size;
    }
    char* at = blocks_.back().get() + used_;
    std::copy(text.begin(), text.end(), at);
    used_ += text.size();
    room_ -= text.size();
    return {at, text.size()};
}

// ---------------------------------------------------------------------------------------
// One plan

// The directory's names as one run meets them: names taken and freed rename by rename.
// The directory's own counts are copied; names it does not have (new names, temporary
// names) are counted apart.
class PlanModel {
public:
    // `across_folders`: new names are paths beneath the directory.
    // `in_own_folder`: and each stays in its file's folder.
    PlanModel(const DirectorySnapshot& directory, std::size_t renames, bool across_folders, bool in_own_folder)
        : directory_(directory), keys_(directory.keys()), others_(renames), across_folders_(across_folders),
          in_own_folder_(in_own_folder)
    {
        counts_.reserve(keys_.size());
        for (std::uint32_t key = 0; key < keys_.size(); ++key)
            counts_.push_back(directory.entries_under(key));
    }

    // Whether the file of `step` can be renamed to its new name now; when it can, the model
    // takes the new name and frees the old one. `check`: the check of the new name.
    PlanOutcome take(const PlannedStep& step, NameCheck& check)
    {
        if (step.old_name == step.new_name)
            return PlanOutcome::Renamed;  // a name the file has already
        check = !across_folders_ ? check_new_name(step.new_name, directory_.limits())
                : in_own_folder_ ? check_name_in_folder(step.new_name, folder_part(step.old_name),
                                                        directory_.limits_of(step.new_name))
                                 : check_new_path(step.new_name, directory_.limits_of(step.new_name));
        switch (check.verdict) {
        case NameVerdict::Acceptable: break;
        case NameVerdict::Refused:
        case NameVerdict::FolderRefused:
        case NameVerdict::LineBreak: return PlanOutcome::RefusedName;
        case NameVerdict::Unfit:
            return check.fit.fault == NameFault::TooLong ? PlanOutcome::NameTooLong : PlanOutcome::RefusedName;
        }
        int* const old_count = count_of_old(step);
        int* const count = count_of_new(directory_.key_of(step.new_name), old_count);
        if (!count)
            return PlanOutcome::NameTaken;
        ++*count;
        if (old_count)
            --*old_count;
        return PlanOutcome::Renamed;
    }

private:
    int* count_of_old(const PlannedStep& step)
    {
        if (step.entry != kNoEntry)
            return &counts_[directory_.key_of_entry(step.entry)];
        const std::string key = directory_.key_of(step.old_name);
        const std::uint32_t known = keys_.find(key);
        if (known != NameTable::kNone)
            return &counts_[known];
        const std::uint32_t other = others_.find(key);
        return other == NameTable::kNone ? nullptr : &other_counts_[other];
    }

    // The count of names under `key` when no other name than the old one holds it; null
    // when the name is taken.
    int* count_of_new(std::string_view key, const int* old_count)
    {
        const std::uint32_t known = keys_.find(key);
        if (known != NameTable::kNone) {
            int& count = counts_[known];
            return count > 0 && &count != old_count ? nullptr : &count;
        }
        const auto [other, added] = others_.insert(key);
        if (added)
            other_counts_.push_back(0);
        int& count = other_counts_[other];
        return count > 0 && &count != old_count ? nullptr : &count;
    }

    const DirectorySnapshot& directory_;
    const NameTable& keys_;
    std::vector<int> counts_;  // of the directory's own keys
    NameTable others_;         // keys the directory does not have
    std::vector<int> other_counts_;
    bool across_folders_;
    bool in_own_folder_;
};

namespace {

// The names a run takes, one at a time, each with its entry in the directory.
class EntrySource : public NameSource {
public:
    EntrySource(const DirectorySnapshot& directory, const std::vector<std::uint32_t>& entries)
        : directory_(directory), entries_(entries)
    {
    }
    Next next(std::string& name) override
    {
        if (next_ == entries_.size())
            return Next::End;
        current_ = entries_[next_++];
        name.assign(directory_.name(current_));
        return Next::Name;
    }
    std::uint32_t entry() const override { return current_; }

private:
    const DirectorySnapshot& directory_;
    const std::vector<std::uint32_t>& entries_;
    std::size_t next_ = 0;
    std::uint32_t current_ = kNoEntry;
};

// The dry step: each step against the model, recorded in the plan.
class DryStep : public StepAction {
public:
    DryStep(PlanModel& model, RenamePlan& plan) : model_(model), plan_(plan), text_(*plan.text) {}

    StepResult rename(const PlannedStep& step) override
    {
        NameCheck check;
        const PlanOutcome outcome = model_.take(step, check);
        const std::string_view kept_old = text_.keep(step.old_name);
        const std::string_view kept_new = step.new_name == step.old_name ? kept_old : text_.keep(step.new_name);
        const std::string_view note = outcome == PlanOutcome::Renamed ? kept_note(step.note) : std::string_view();
        plan_.entries.push_back({kept_old, kept_new, outcome, reason_of(outcome, check, kept_new), note, step.kind});
        return outcome == PlanOutcome::Renamed ? StepResult::Renamed : StepResult::NotRenamed;
    }

    void rule_failed(const PlannedStep& step, const RuleFailurePolicy& policy) override
    {
        if (!step.old_name.empty())
            plan_.entries.push_back({text_.keep(step.old_name), {}, PlanOutcome::RuleFailed,
                                     step.reason.empty() ? policy.note : text_.keep(step.reason), {}, step.kind});
        if (policy.action == OnRuleFailure::StopRun)
            plan_.stop = step.reason.empty() ? policy.box(step.old_name) : policy.box(step.old_name) + "\n" + step.reason;
    }

    void tell_once(const std::vector<std::string>&) override {}  // each file has its note

    void refused(const std::string& text) override
    {
        plan_.stop = text;
        plan_.refused = true;
    }

private:
    // Most files of a plan share their note: it is kept once for a run of equal ones.
    std::string_view kept_note(const std::string& note)
    {
        if (note != last_note_)
            last_note_ = text_.keep(note);
        return last_note_;
    }

    std::string_view reason_of(PlanOutcome outcome, const NameCheck& check, std::string_view new_name)
    {
        switch (outcome) {
        case PlanOutcome::Renamed: return {};
        case PlanOutcome::NameTaken: return text_.keep(name_taken_note(new_name));
        case PlanOutcome::RefusedName:
        case PlanOutcome::NameTooLong: return text_.keep(check.reason());
        case PlanOutcome::RuleFailed:
        case PlanOutcome::NotReached: break;
        }
        return {};
    }

    PlanModel& model_;
    RenamePlan& plan_;
    PlanText& text_;
    std::string_view last_note_;
};

} // namespace

RenamePlan plan_rename(Operation operation, const Controls& controls, const DirectorySnapshot& directory,
                       std::unique_ptr<PlanCache>* cache)
{
    RenamePlan plan;
    const OperationDefinition& definition = operation_definition(operation);
    const RunStart start = start_run(definition, controls);
    // A run that stops before its first name lists none; the plan lists them all the same,
    // as not reached, so that one sees what the pattern takes.
    if (start.stop())
        plan.stop = start.stop();
    if (start.picked && plan.stop.empty()) {
        if (const std::vector<std::string> missing = directory.picked_missing(); !missing.empty()) {
            plan.refused = true;
            plan.stop = picked_missing_text(directory.path(), missing);
        }
    }
    const std::vector<std::uint32_t> taken = directory.taken_entries(start.pattern, start.order);
    plan.entries.reserve(taken.size());

    if (plan.stop.empty()) {
        // A run that stops before its names never lists them, nor those it leaves out.
        plan.left_out = directory.left_out(start.pattern);
        const bool from_folders = start.from_folders();
        PlanModel model(directory, taken.size(), definition.across_folders || from_folders,
                        from_folders && !definition.across_folders);
        EntrySource source(directory, taken);
        LoopCounts counts;
        try {
            const auto planner =
                make_planner(definition, {controls, static_cast<long long>(taken.size()), cache});
            DryStep step(model, plan);
            (void)run_plan(definition, *planner, source, directory, step, counts);
            plan.temporary_steps = counts.temporary_steps;
        } catch (const ConversionError& error) {
            // A run would show the error at this name and end there.
            plan.stop = error.what();
        }
    }
    const std::string_view not_reached =
        plan.stop.empty() ? std::string_view() : plan.text->keep(not_reached_note(plan.stop));
    for (std::size_t i = plan.entries.size(); i < taken.size(); ++i)
        plan.entries.push_back({plan.text->keep(directory.name(taken[i])), {}, PlanOutcome::NotReached, not_reached, {},
                                StepKind::Rename});
    for (const PlanEntry& entry : plan.entries)
        if (!entry.temporary())
            ++(entry.renamed() ? plan.renamed : plan.failed);
    return plan;
}

RenamePlan plan_rename(Operation operation, const Controls& controls, const std::string& directory)
{
    const RunStart start = start_run(operation_definition(operation), controls);
    return plan_rename(operation, controls, DirectorySnapshot(directory, start.depth, start.picked));
}

std::string plan_summary(const RenamePlan& plan)
{
    std::size_t to_rename = 0, unchanged = 0, failing = 0, not_reached = 0;
    for (const PlanEntry& entry : plan.entries) {
        if (entry.temporary())
            continue;
        if (entry.unchanged())
            ++unchanged;
        else if (entry.renamed())
            ++to_rename;
        else if (entry.outcome == PlanOutcome::NotReached)
            ++not_reached;
        else
            ++failing;
    }
    return plan_summary_text(to_rename, failing, unchanged, not_reached, plan.left_out);
}

std::vector<PlanFile> plan_files(const RenamePlan& plan)
{
    std::vector<PlanFile> files;
    files.reserve(plan.entries.size() - std::min(plan.entries.size(), plan.temporary_steps));
    // The files stepped aside and not yet back, by their temporary names.
    std::unordered_map<std::string_view, std::size_t> aside;
    for (std::size_t i = 0; i < plan.entries.size(); ++i) {
        const PlanEntry& entry = plan.entries[i];
        if (entry.temporary()) {
            aside.emplace(entry.new_name, files.size());
        } else if (entry.kind == StepKind::FromTemporary) {
            const auto found = aside.find(entry.old_name);
            if (found != aside.end()) {
                files[found->second].last = i;
                aside.erase(found);
                continue;
            }
        }
        files.push_back({i, i});
    }
    return files;
}

} // namespace nimbrel
