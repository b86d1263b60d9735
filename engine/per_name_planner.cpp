/*
 * Turns a per-name rule into a planner: start() only keeps the name source, and each next() takes
 * one name, copies the source's entry and asks the rule for the new name. renamed() passes on to
 * the rule, so the rule can build on the last rename.
 */
#include "per_name_planner.h"

namespace nimbrel {

namespace {

class EachName : public Planner {
public:
    explicit EachName(std::unique_ptr<NameRule> rule) : rule_(std::move(rule)) {}

    Start start(NameSource& names, const DirectorySnapshot&, Progress*) override
    {
        names_ = &names;
        return Start::Planned;
    }

    NameSource::Next next(PlannedStep& step) override
    {
        const NameSource::Next next = names_->next(step.old_name);
        if (next != NameSource::Next::Name)
            return next;
        step.entry = names_->entry();
        // A file picked in a folder beneath the directory: the rule makes the name it has
        // there, and the file stays in its folder.
        const std::size_t slash = step.old_name.rfind('/');
        if (slash == std::string::npos) {
            step.failure = rule_->make(step.old_name, step.new_name);
        } else {
            // For "2024/a.jpg" the rule sees "a.jpg", and its new own name "b.jpg" becomes
            // "2024/b.jpg".
            own_name_.assign(step.old_name, slash + 1, std::string::npos);
            step.failure = rule_->make(own_name_, new_own_name_);
            step.new_name.assign(step.old_name, 0, slash + 1).append(new_own_name_);
        }
        // A failure leaves the step with no new name, even where the rule wrote part of one.
        if (step.failure != RuleFailure::None)
            step.new_name.clear();
        return next;
    }

    void renamed(const PlannedStep&) override { rule_->renamed(); }

private:
    std::unique_ptr<NameRule> rule_;
    NameSource* names_ = nullptr;
    std::string own_name_, new_own_name_;
};

} // namespace

std::unique_ptr<Planner> plan_each_name(std::unique_ptr<NameRule> rule)
{
    return std::make_unique<EachName>(std::move(rule));
}

} // namespace nimbrel
