#include "rename_plan.h"

#include "messages.h"
#include "rename_loop.h"
#include "volume_rules.h"

#include "platform/ascii.h"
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

// What the volume says to a name move_file accepts: Renamed where it fits.
PlanOutcome volume_outcome(const FileSystem& volume, std::string_view new_name)
{
    const NameFit fit = fit_on_volume(volume, new_name);
    if (fit)
        return PlanOutcome::Renamed;
    return fit.fault == NameFault::TooLong ? PlanOutcome::NameTooLong : PlanOutcome::RefusedName;
}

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
// The directory, read once

PlanDirectory::PlanDirectory(std::string directory) : path_(std::move(directory))
{
    list_entries(path_, [this](std::string_view name, bool file) {
        if (!file && name[0] != '.' && holds_line_break(name)) {
            struct stat st;
            if (stat((path_ + "/" + std::string(name)).c_str(), &st) == 0 && S_ISREG(st.st_mode))
                unlistable_.push_back(static_cast<std::uint32_t>(entries_.size()));
        }
        entries_.push_back({bytes_.size(), static_cast<std::uint32_t>(name.size()), NameTable::kNone, file});
        bytes_ += name;
    });
    volume_ = file_system_of(path_);

    NameTable names(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i)
        names.insert(name(i));
    ignores_case_ = detect_ignored_case(names);
    if (!ignores_case_) {
        // Each name its own key: the names of a directory differ.
        keys_ = std::move(names);
        key_counts_.assign(entries_.size(), 1);
        for (std::size_t i = 0; i < entries_.size(); ++i)
            entries_[i].key = static_cast<std::uint32_t>(i);
        return;
    }
    keys_ = NameTable(entries_.size());
    for (Entry& entry : entries_) {
        const auto [key, added] = keys_.insert(ascii_folded(std::string_view(bytes_.data() + entry.start, entry.size)));
        if (added)
            key_counts_.push_back(0);
        entry.key = key;
        ++key_counts_[key];
    }
}

// A name of the directory in other letter case reaches the same entry.
bool PlanDirectory::detect_ignored_case(const NameTable& names) const
{
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        std::string other(name(i));
        for (char& c : other)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 32);
            else if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c + 32);
        if (other == name(i) || names.find(other) != NameTable::kNone)
            continue;
        struct stat st;
        return lstat((path_ + "/" + other).c_str(), &st) == 0;
    }
    return false;
}

std::vector<std::uint32_t> PlanDirectory::taken_entries(std::string_view pattern, NameOrder order) const
{
    std::vector<std::uint32_t> taken;
    if (pattern.empty())
        return taken;
    const auto take = [&](std::uint32_t entry) {
        if (entries_[entry].file && pattern_takes(pattern, name(entry)))
            taken.push_back(entry);
    };
    if (order == NameOrder::Listed) {
        for (std::uint32_t entry = 0; entry < entries_.size(); ++entry)
            take(entry);
        return taken;
    }
    std::call_once(sorted_once_, [this] {
        for (std::uint32_t entry = 0; entry < entries_.size(); ++entry)
            if (entries_[entry].file)
                sorted_files_.push_back(entry);
        put_in_order(NameOrder::Sorted, sorted_files_, [this](std::uint32_t entry) { return name(entry); });
    });
    for (const std::uint32_t entry : sorted_files_)
        take(entry);
    return taken;
}

std::size_t PlanDirectory::left_out(std::string_view pattern) const
{
    if (pattern.empty())
        return 0;
    return static_cast<std::size_t>(std::count_if(unlistable_.begin(), unlistable_.end(),
                                                  [&](std::uint32_t entry) { return wildcard_match(pattern, name(entry)); }));
}

// ---------------------------------------------------------------------------------------
// One plan

// The directory's names as one run meets them: names taken and freed rename by rename.
// The directory's own counts are copied; names it does not have are counted apart.
class PlanModel {
public:
    PlanModel(const PlanDirectory& directory, std::size_t renames)
        : directory_(directory), counts_(directory.key_counts_), others_(renames)
    {
    }

    // Whether the file of `old_entry` can be renamed to `new_name` now; when it can, the
    // model takes the new name and frees the old one.
    PlanOutcome take(std::uint32_t old_entry, const std::string& old_name, const std::string& new_name)
    {
        if (!acceptable_name(new_name) || holds_line_break(new_name))
            return PlanOutcome::RefusedName;
        if (old_name == new_name)
            return PlanOutcome::Renamed;
        if (const PlanOutcome refused = volume_outcome(directory_.volume_, new_name); refused != PlanOutcome::Renamed)
            return refused;
        const std::uint32_t old_key = directory_.entries_[old_entry].key;
        int* count = directory_.ignores_case_ ? count_of(ascii_folded(new_name), old_key) : count_of(new_name, old_key);
        if (!count)
            return PlanOutcome::NameTaken;
        ++*count;
        --counts_[old_key];
        return PlanOutcome::Renamed;
    }

private:
    // The count of names under `key` when no other name than the old one holds it; null
    // when the name is taken.
    int* count_of(std::string_view key, std::uint32_t old_key)
    {
        const std::uint32_t known = directory_.keys_.find(key);
        if (known != NameTable::kNone) {
            int& count = counts_[known];
            return count > 0 && known != old_key ? nullptr : &count;
        }
        const auto [other, added] = others_.insert(key);
        if (added)
            other_counts_.push_back(0);
        int& count = other_counts_[other];
        return count > 0 ? nullptr : &count;
    }

    const PlanDirectory& directory_;
    std::vector<int> counts_;  // of the directory's own keys
    NameTable others_;         // keys the directory does not have
    std::vector<int> other_counts_;
};

namespace {

// The names a run takes, one at a time, each with its entry in the directory.
class EntrySource : public NameSource {
public:
    EntrySource(const PlanDirectory& directory, const std::vector<std::uint32_t>& entries)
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
    std::uint32_t current() const { return current_; }

private:
    const PlanDirectory& directory_;
    const std::vector<std::uint32_t>& entries_;
    std::size_t next_ = 0;
    std::uint32_t current_ = 0;
};

// The dry step: each name against the model, recorded in the plan.
class PlanStep : public NameStep {
public:
    PlanStep(PlanModel& model, const EntrySource& source, RenamePlan& plan, const NameRule& rule,
             const PlanDirectory& directory)
        : model_(model), source_(source), plan_(plan), text_(*plan.text), rule_(rule), directory_(directory)
    {
    }

    StepResult rename(const std::string& old_name, const std::string& new_name) override
    {
        const PlanOutcome outcome = rule_.plans() ? planned_outcome(old_name, new_name)
                                                  : model_.take(source_.current(), old_name, new_name);
        const std::string_view kept_old = text_.keep(old_name);
        const std::string_view kept_new = new_name == old_name ? kept_old : text_.keep(new_name);
        const TemporaryStep through = rule_.extra_step() ? TemporaryStep::Aside
                                      : rule_.back_step() ? TemporaryStep::Back
                                                          : TemporaryStep::None;
        const std::string_view note = outcome == PlanOutcome::Renamed ? kept_note(rule_.note()) : std::string_view();
        plan_.entries.push_back({kept_old, kept_new, outcome, reason_of(outcome, kept_new), note, through});
        return outcome == PlanOutcome::Renamed ? StepResult::Renamed : StepResult::NotRenamed;
    }

    void rule_failed(const std::string& name, const RuleFailurePolicy& policy, const std::string& reason) override
    {
        if (!name.empty())
            plan_.entries.push_back({text_.keep(name), {}, PlanOutcome::RuleFailed,
                                     reason.empty() ? policy.note : text_.keep(reason), {}, TemporaryStep::None});
        if (policy.action == OnRuleFailure::StopRun)
            plan_.stop = reason.empty() ? policy.box(name) : policy.box(name) + "\n" + reason;
    }

private:
    // A rule that planned the whole process put every rename where its new name is free;
    // what is left is what the system refuses.
    PlanOutcome planned_outcome(const std::string& old_name, const std::string& new_name)
    {
        if (!acceptable_name(new_name) || holds_line_break(new_name))
            return PlanOutcome::RefusedName;
        if (old_name == new_name)
            return PlanOutcome::Renamed;
        if (const PlanOutcome refused = volume_outcome(directory_.volume(), new_name); refused != PlanOutcome::Renamed)
            return refused;
        if (rule_.blocked_step())
            return PlanOutcome::NameTaken;
        return PlanOutcome::Renamed;
    }

    // Most files of a plan share their note: it is kept once for a run of equal ones.
    std::string_view kept_note(const std::string& note)
    {
        if (note != last_note_)
            last_note_ = text_.keep(note);
        return last_note_;
    }

    std::string_view reason_of(PlanOutcome outcome, std::string_view new_name)
    {
        switch (outcome) {
        case PlanOutcome::Renamed: return {};
        case PlanOutcome::NameTaken: return text_.keep(name_taken_note(new_name));
        case PlanOutcome::RefusedName:
        case PlanOutcome::NameTooLong:
            if (holds_line_break(new_name))
                return kLineBreakInNewName;
            if (!acceptable_name(new_name))
                return kRefusedName;
            return text_.keep(fit_on_volume(directory_.volume(), new_name).reason);
        case PlanOutcome::RuleFailed:
        case PlanOutcome::NotReached: break;
        }
        return {};
    }

    PlanModel& model_;
    const EntrySource& source_;
    RenamePlan& plan_;
    PlanText& text_;
    const NameRule& rule_;
    const PlanDirectory& directory_;
    std::string_view last_note_;
};

} // namespace

RenamePlan plan_rename(Operation operation, const Controls& controls, const PlanDirectory& directory,
                       KeptValues* kept)
{
    RenamePlan plan;
    const OperationDefinition& definition = operation_definition(operation);
    const RunStart start = start_run(definition, controls);
    // A run that stops before its first name lists none; the plan lists them all the same,
    // as not reached, so that one sees what the pattern takes.
    if (start.stop())
        plan.stop = start.stop();
    const std::vector<std::uint32_t> taken = directory.taken_entries(start.pattern, start.order);
    plan.entries.reserve(taken.size());

    if (plan.stop.empty()) {
        // A run that stops before its names never lists them, nor those it leaves out.
        plan.left_out = directory.left_out(start.pattern);
        PlanModel model(directory, taken.size());
        EntrySource source(directory, taken);
        LoopCounts counts;
        try {
            const auto rule = definition.make_rule(controls, static_cast<long long>(taken.size()));
            if (kept)
                rule->use_kept_values(*kept);
            PlanStep step(model, source, plan, *rule, directory);
            run_names(definition, source, *rule, step, counts, nullptr, 0, directory.path());
            plan.steps_aside = counts.steps_aside;
        } catch (const ConversionError& error) {
            // A run would show the error at this name and end there.
            plan.stop = error.what();
        }
    }
    const std::string_view not_reached =
        plan.stop.empty() ? std::string_view() : plan.text->keep(not_reached_note(plan.stop));
    for (std::size_t i = plan.entries.size(); i < taken.size(); ++i)
        plan.entries.push_back({plan.text->keep(directory.name(taken[i])), {}, PlanOutcome::NotReached, not_reached, {},
                                TemporaryStep::None});
    for (const PlanEntry& entry : plan.entries)
        if (!entry.steps_aside())
            ++(entry.renamed() ? plan.renamed : plan.failed);
    return plan;
}

RenamePlan plan_rename(Operation operation, const Controls& controls, const std::string& directory)
{
    return plan_rename(operation, controls, PlanDirectory(directory));
}

std::string plan_summary(const RenamePlan& plan)
{
    std::size_t to_rename = 0, unchanged = 0, failing = 0, not_reached = 0;
    for (const PlanEntry& entry : plan.entries) {
        if (entry.steps_aside())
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
    files.reserve(plan.entries.size() - std::min(plan.entries.size(), plan.steps_aside));
    // The files stepped aside and not yet back, by their temporary names.
    std::unordered_map<std::string_view, std::size_t> aside;
    for (std::size_t i = 0; i < plan.entries.size(); ++i) {
        const PlanEntry& entry = plan.entries[i];
        if (entry.steps_aside()) {
            aside.emplace(entry.new_name, files.size());
        } else if (entry.through == TemporaryStep::Back) {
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
