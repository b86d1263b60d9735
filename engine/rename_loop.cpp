#include "rename_loop.h"

#include "platform/convert.h"
#include "platform/stop_signals.h"

namespace nimbrel {

namespace {

int number_field(const Controls& controls, std::string_view name) { return to_int(controls.text(name)); }

class ExchangeRule : public NameRule {
public:
    explicit ExchangeRule(const Controls& controls) : controls_(controls) {}
    RuleFailure make(const std::string& name, std::string& new_name) override
    {
        const std::string search = controls_.text(control::text_exchange);
        const std::string with = controls_.text(control::with_exchange);
        exchange_name(name, search, with, new_name);
        return RuleFailure::None;
    }

private:
    const Controls& controls_;
};

class DeleteRule : public NameRule {
public:
    explicit DeleteRule(const Controls& controls) : controls_(controls) {}
    RuleFailure make(const std::string& name, std::string& new_name) override
    {
        DeleteValues values;
        values.start = number_field(controls_, control::position_delete);
        values.counting = controls_.item_index(control::radio_delete_count);
        // The count and the direction are read only for a name that has a run to delete.
        if (!delete_start_within_stem(name, values.start, values.counting))
            return RuleFailure::StartOutsideStem;
        values.count = number_field(controls_, control::anzahl_delete);
        values.direction = controls_.item_index(control::radio_delete_direction);
        return delete_name(name, values, new_name);
    }

private:
    const Controls& controls_;
};

class AddRule : public NameRule {
public:
    explicit AddRule(const Controls& controls) : controls_(controls) {}
    RuleFailure make(const std::string& name, std::string& new_name) override
    {
        AddValues values;
        values.position = number_field(controls_, control::position_add);
        values.counting = controls_.item_index(control::radio_add);
        const std::string text = controls_.text(control::text_add);
        values.text = text;
        add_name(name, values, new_name);
        return RuleFailure::None;
    }

private:
    const Controls& controls_;
};

class NumberRule : public NameRule {
public:
    NumberRule(const Controls& controls, long long file_count)
        : controls_(controls), file_count_(file_count), number_(number_field(controls, control::start_number))
    {
    }
    RuleFailure make(const std::string& name, std::string& new_name) override
    {
        NumberValues values;
        values.position = number_field(controls_, control::position_number);
        values.counting = controls_.item_index(control::radio_number);
        values.digits = number_field(controls_, control::digits_number);
        values.remove_old = controls_.is_checked(control::replace_number);
        return number_name(name, values, number_, file_count_, new_name);
    }
    // The number passes on to the next file when this one could not be renamed.
    void renamed() override { ++number_; }

private:
    const Controls& controls_;
    long long file_count_;
    long long number_;
};

} // namespace

std::unique_ptr<NameRule> make_rule(Operation operation, const Controls& controls, long long file_count)
{
    switch (operation) {
    case Operation::Delete: return std::make_unique<DeleteRule>(controls);
    case Operation::Add: return std::make_unique<AddRule>(controls);
    case Operation::Number: return std::make_unique<NumberRule>(controls, file_count);
    case Operation::Exchange: return std::make_unique<ExchangeRule>(controls);
    }
    return nullptr;
}

LoopEnd run_names(NameSource& names, NameRule& rule, NameStep& step, LoopCounts& counts, Progress* progress,
                  std::size_t total)
{
    std::string name;
    std::string new_name;
    for (;;) {
        if (const int signal = stop_signal()) {
            counts.stopped_by_signal = signal;
            return LoopEnd::Stopped;
        }
        if (progress && !progress->keep_going(counts.handled, total)) {
            counts.stopped_by_user = true;
            return LoopEnd::Stopped;
        }
        switch (names.next(name)) {
        case NameSource::Next::Failed: return LoopEnd::Stopped;
        case NameSource::Next::End: return LoopEnd::Finished;
        case NameSource::Next::Name: break;
        }
        ++counts.handled;
        const RuleFailure failure = rule.make(name, new_name);
        const bool made = failure == RuleFailure::None;
        const StepResult result = made ? step.rename(name, new_name) : step.rule_failed(name, failure);
        switch (result) {
        case StepResult::Renamed:
            ++counts.renamed;
            rule.renamed();
            break;
        case StepResult::NotRenamed:
            ++counts.failed;
            break;
        case StepResult::NoUndoFile:
        case StepResult::Stopped:
            if (!made)
                ++counts.failed;
            return LoopEnd::Stopped;
        }
    }
}

} // namespace nimbrel
