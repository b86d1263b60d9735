#pragma once
// A rename plan as the rows of the preview's table: one row per file, a file that goes
// through a temporary name included.
#include "engine/rename_plan.h"
#include "gui/plan_table.h"

#include <memory>
#include <vector>

namespace nimbrel {

class RenamePlanRows : public PlanRows {
public:
    explicit RenamePlanRows(std::shared_ptr<const RenamePlan> plan);

    std::size_t size() const override { return files_.empty() ? plan_->entries.size() : files_.size(); }
    PlanRow row(std::size_t index) const override;
    QString note(std::size_t index) const override;
    std::vector<std::string_view> longest_names(int column) const override;

    const RenamePlan& plan() const { return *plan_; }

private:
    PlanFile file(std::size_t index) const { return files_.empty() ? PlanFile{index, index} : files_[index]; }

    std::shared_ptr<const RenamePlan> plan_;
    std::vector<PlanFile> files_;  // empty where every file is one entry
    std::vector<std::string_view> longest_old_;
    std::vector<std::string_view> longest_new_;
};

// The note of an entry as the preview shows it: why it fails ("already exists" for a name
// that is taken), what stops the run before it, "unchanged", or where its new name came
// from.
QString plan_note(const PlanEntry& entry);

} // namespace nimbrel
