#include "rename_plan.h"

#include "messages.h"
#include "rename_loop.h"

#include "platform/ascii.h"
#include "platform/dir_search.h"
#include "platform/errors.h"
#include "platform/utf8.h"

#include <algorithm>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace nimbrel {

namespace {

bool acceptable_name(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// The entries of the directory as the run will meet them: names taken and freed rename by
// rename. On a volume that ignores letter case (FAT, exFAT) names meet by their folded form.
class DirectoryModel {
public:
    explicit DirectoryModel(const std::string& directory)
    {
        list_entry_names(directory, [this](std::string_view name) { names_.emplace(name); });
        const long most = pathconf(directory.c_str(), _PC_NAME_MAX);
        name_max_ = most > 0 ? static_cast<std::size_t>(most) : 255;
        ignores_case_ = ignores_letter_case(directory);
        if (ignores_case_)
            for (const std::string& name : names_)
                ++folded_[ascii_folded(name)];
    }

    PlanOutcome move(const std::string& old_name, const std::string& new_name) const
    {
        if (!acceptable_name(new_name) || holds_line_break(new_name))
            return PlanOutcome::RefusedName;
        if (old_name == new_name)
            return PlanOutcome::Renamed;
        if (new_name.size() > name_max_)
            return PlanOutcome::NameTooLong;
        if (names_.count(new_name) != 0)
            return PlanOutcome::NameTaken;
        if (ignores_case_) {
            const std::string folded_new = ascii_folded(new_name);
            const auto found = folded_.find(folded_new);
            if (found != folded_.end() && found->second > 0 && folded_new != ascii_folded(old_name))
                return PlanOutcome::NameTaken;
        }
        return PlanOutcome::Renamed;
    }

    void renamed(const std::string& old_name, const std::string& new_name)
    {
        if (old_name == new_name)
            return;
        names_.erase(old_name);
        names_.insert(new_name);
        if (ignores_case_) {
            --folded_[ascii_folded(old_name)];
            ++folded_[ascii_folded(new_name)];
        }
    }

private:
    // A name of the directory in other letter case reaches the same entry.
    bool ignores_letter_case(const std::string& directory) const
    {
        for (const std::string& name : names_) {
            std::string other = name;
            for (char& c : other)
                if (c >= 'a' && c <= 'z')
                    c = static_cast<char>(c - 32);
                else if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c + 32);
            if (other == name || names_.count(other) != 0)
                continue;
            struct stat st;
            return lstat((directory + "/" + other).c_str(), &st) == 0;
        }
        return false;
    }

    std::unordered_set<std::string> names_;
    std::unordered_map<std::string, int> folded_;
    std::size_t name_max_ = 255;
    bool ignores_case_ = false;
};

std::string reason_of(PlanOutcome outcome, const std::string& new_name)
{
    switch (outcome) {
    case PlanOutcome::Renamed: return {};
    case PlanOutcome::NameTaken: return new_name + " already exists";
    case PlanOutcome::RefusedName:
        return holds_line_break(new_name) ? kLineBreakInNewName : "a file cannot have that name";
    case PlanOutcome::NameTooLong: return "the name is too long for this file system";
    case PlanOutcome::RuleFailed:
    case PlanOutcome::NotReached: break;
    }
    return {};
}

class VectorSource : public NameSource {
public:
    explicit VectorSource(const std::vector<std::string>& names) : names_(names) {}
    Next next(std::string& name) override
    {
        if (next_ == names_.size())
            return Next::End;
        name = names_[next_++];
        return Next::Name;
    }
    std::size_t taken() const { return next_; }

private:
    const std::vector<std::string>& names_;
    std::size_t next_ = 0;
};

// The dry step: each name against the model, recorded in the plan.
class PlanStep : public NameStep {
public:
    PlanStep(DirectoryModel& model, RenamePlan& plan) : model_(model), plan_(plan) {}

    StepResult rename(const std::string& old_name, const std::string& new_name) override
    {
        const PlanOutcome outcome = model_.move(old_name, new_name);
        plan_.entries.push_back({old_name, new_name, outcome, reason_of(outcome, new_name)});
        if (outcome != PlanOutcome::Renamed)
            return StepResult::NotRenamed;
        model_.renamed(old_name, new_name);
        return StepResult::Renamed;
    }

    StepResult rule_failed(const std::string& name, RuleFailure failure) override
    {
        if (failure == RuleFailure::NotEnoughDigits) {
            plan_.entries.push_back({name, {}, PlanOutcome::RuleFailed, "not enough digits to number all files"});
            plan_.stop = kNotEnoughDigits;
            return StepResult::Stopped;
        }
        plan_.entries.push_back({name, {}, PlanOutcome::RuleFailed, "the starting point is not within the name"});
        return StepResult::NotRenamed;
    }

private:
    DirectoryModel& model_;
    RenamePlan& plan_;
};

} // namespace

RenamePlan plan_rename(Operation operation, const Controls& controls, const std::string& directory)
{
    RenamePlan plan;
    // A run that stops before its first name lists none; the plan lists them all the same,
    // as not reached, so that one sees what the pattern takes.
    if (operation == Operation::Exchange && controls.text(control::text_exchange).empty())
        plan.stop = kNothingToExchange;
    const std::string pattern = controls.text(control::suchmuster);
    if (plan.stop.empty() && utf8_length(pattern) > static_cast<std::size_t>(kNameChars))
        plan.stop = kPatternTooLong;
    std::vector<std::string> names;
    search_directory(pattern, [&](std::string_view name) { names.emplace_back(name); }, directory);
    if (operation == Operation::Number)
        std::sort(names.begin(), names.end());

    if (plan.stop.empty()) {
        DirectoryModel model(directory);
        VectorSource source(names);
        PlanStep step(model, plan);
        LoopCounts counts;
        try {
            const auto rule = make_rule(operation, controls, static_cast<long long>(names.size()));
            run_names(source, *rule, step, counts);
        } catch (const ConversionError& error) {
            // A run would show the error at this name and end there.
            plan.stop = error.what();
        }
    }
    const std::string not_reached = plan.stop.empty() ? std::string() : "not reached: " + plan.stop;
    for (std::size_t i = plan.entries.size(); i < names.size(); ++i)
        plan.entries.push_back({names[i], {}, PlanOutcome::NotReached, not_reached});
    for (const PlanEntry& entry : plan.entries)
        ++(entry.renamed() ? plan.renamed : plan.failed);
    return plan;
}

} // namespace nimbrel
