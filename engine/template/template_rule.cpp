/*
 * Turns the Template page's controls into a whole plan at once, then hands that plan out one
 * rename at a time. plan() parses the template and the camera clock corrections and gathers the
 * directory's other names. It runs plan_template and flattens the result into steps_, rewriting
 * `names` so that it lines up with steps_ entry for entry. Each make() takes the next step, and
 * the step queries and note() describe that step until the next make().
 */
#include "engine/template/template_rule.h"

#include "engine/fields.h"
#include "engine/messages.h"
#include "engine/rename_plan.h"
#include "engine/template/template_plan.h"

#include <algorithm>
#include <ctime>

namespace nimbrel {

namespace {

class TemplateRule : public NameRule {
public:
    explicit TemplateRule(const Controls& controls) : controls_(controls) {}

    bool plans() const override { return true; }

    PlanResult plan(std::vector<std::string>& names, const std::string& path, Progress* progress) override
    {
        TemplateError error;
        const NameTemplate made = NameTemplate::parse(controls_.text(control::template_text), error);
        // A template or clock list that does not parse refuses the whole plan, and reason() then
        // gives why.
        if (!made.ok()) {
            reason_ = error.message;
            return PlanResult::Refused;
        }
        ClockCorrections clocks;
        std::string clocks_error;
        if (!ClockCorrections::parse(controls_.text(control::template_clocks), clocks, clocks_error)) {
            reason_ = "camera clocks: " + clocks_error;
            return PlanResult::Refused;
        }
        const PlanDirectory directory(path);
        TemplatePlanInput input;
        input.clocks = &clocks;
        input.companions = controls_.is_checked(control::template_companions);
        input.directory = path;
        input.names = names;
        input.ignores_case = directory.ignores_case();
        input.name_max = directory.name_max();
        input.kept = kept_;
        std::vector<std::string> others;
        {
            // The sorted copy lets each directory name be looked up by binary search, exactly and
            // with case kept, so names outside the run cost about log n each.
            std::vector<std::string> run(names);
            std::sort(run.begin(), run.end());
            for (std::size_t i = 0; i < directory.size(); ++i) {
                const std::string name(directory.name(i));
                if (!std::binary_search(run.begin(), run.end(), name))
                    others.push_back(name);
            }
        }
        input.others.assign(others.begin(), others.end());
        const std::time_t now = std::time(nullptr);
        // Today is taken once, in local time, so every file of the plan renders with the same day.
        localtime_r(&now, &input.today);
        TemplatePlan plan = plan_template(made, input, progress);
        if (plan.stopped)
            return PlanResult::Stopped;
        // Files without a name first, in the page's order; then the renames in the safe order.
        steps_.clear();
        names.clear();
        // Each file that got no name keeps its old name and carries its reason, so make() reports
        // NoValue for it.
        for (std::size_t i = 0; i < plan.names.size(); ++i) {
            if (!plan.names[i].ok) {
                Step failed;
                failed.old_name = input.names[i];
                failed.reason = plan.names[i].reason;
                steps_.push_back(std::move(failed));
                names.push_back(input.names[i]);
            }
        }
        for (RenameStep& step : plan.order.steps) {
            // The old name is pushed before the step's strings are moved from below, and every
            // push to names pairs with one push to steps_.
            names.push_back(step.old_name);
            Step made;
            made.old_name = std::move(step.old_name);
            made.new_name = std::move(step.new_name);
            // step.entry indexes plan.names, which follows the input's order, not the order of the
            // steps.
            made.sources = plan.names[step.entry].sources;
            made.aside = step.kind == StepKind::ToTemporary;
            made.back = step.kind == StepKind::FromTemporary;
            made.blocked = step.kind == StepKind::Blocked;
            made.cycle = step.cycle;
            steps_.push_back(std::move(made));
        }
        // Names no file can have, last: the rename step refuses them as on every page.
        for (std::size_t i = 0; i < plan.names.size(); ++i) {
            // These steps hold a new name but no reason, so make() hands the name on and leaves
            // the refusal to the rename step.
            if (plan.names[i].ok && !name_possible(plan.names[i], input.name_max)) {
                Step refused;
                refused.old_name = input.names[i];
                refused.new_name = plan.names[i].text;
                steps_.push_back(std::move(refused));
                names.push_back(input.names[i]);
            }
        }
        next_ = 0;
        return PlanResult::Planned;
    }

    RuleFailure make(const std::string&, std::string& new_name) override
    {
        // Steps are taken strictly in order and the name argument is not read, so make() must be
        // called in the order of the names plan() left. Past the last step current_ is null and
        // the reason is empty.
        current_ = next_ < steps_.size() ? &steps_[next_++] : nullptr;
        if (!current_ || !current_->reason.empty()) {
            reason_ = current_ ? current_->reason : std::string();
            return RuleFailure::NoValue;
        }
        new_name = current_->new_name;
        return RuleFailure::None;
    }

    void use_kept_values(KeptValues& kept) override { kept_ = &kept; }
    std::string reason() const override { return reason_; }
    bool extra_step() const override { return current_ && current_->aside; }
    bool back_step() const override { return current_ && current_->back; }
    bool blocked_step() const override { return current_ && current_->blocked; }

    std::string note() const override
    {
        // A step to a temporary name gets no note, and only a step back from one passes its old
        // name to template_note.
        if (!current_ || current_->aside)
            return {};
        return template_note(current_->sources, current_->back ? std::string_view(current_->old_name) : std::string_view(),
                             current_->cycle);
    }

private:
    struct Step {
        std::string old_name;
        std::string new_name;
        std::string reason;  // why the file gets no name
        ValueSources sources;
        bool aside = false;    // a file of a cycle stepping aside to a temporary name
        bool back = false;     // and taking its new name from there
        bool blocked = false;  // its new name stays taken
        std::size_t cycle = 0;  // the files of that cycle
    };
    const Controls& controls_;
    KeptValues* kept_ = nullptr;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    const Step* current_ = nullptr;
    std::string reason_;
};

} // namespace

// The file count is not used.
std::unique_ptr<NameRule> make_template_rule(const Controls& controls, long long)
{
    return std::make_unique<TemplateRule>(controls);
}

} // namespace nimbrel
