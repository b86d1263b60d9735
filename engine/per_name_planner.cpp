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
        step.failure = rule_->make(step.old_name, step.new_name);
        if (step.failure != RuleFailure::None)
            step.new_name.clear();
        return next;
    }

    void renamed(const PlannedStep&) override { rule_->renamed(); }

private:
    std::unique_ptr<NameRule> rule_;
    NameSource* names_ = nullptr;
};

} // namespace

std::unique_ptr<Planner> plan_each_name(std::unique_ptr<NameRule> rule)
{
    return std::make_unique<EachName>(std::move(rule));
}

} // namespace nimbrel
