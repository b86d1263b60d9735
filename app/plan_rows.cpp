/*
 * Presents a shared RenamePlan to the preview table, one row per file. When the plan has temporary
 * steps, plan_files groups its entries into files; a file's first entry gives the old name and its
 * last entry gives the new name, mark and note. Otherwise each entry is its own row. The
 * constructor walks every row once and keeps the longest old and new names, which longest_names
 * hands to the table for sizing its columns.
 */
#include "plan_rows.h"

#include "gui/qt_text.h"

#include <algorithm>

namespace nimbrel {

// An unchanged entry reads "unchanged" before any other check; a renamed entry shows its note, any
// other its reason.
QString plan_note(const PlanEntry& entry)
{
    if (entry.unchanged())
        return QStringLiteral("unchanged");
    if (entry.outcome == PlanOutcome::NameTaken)
        return QStringLiteral("already exists");  // the name stands beside it
    return qt_text(entry.renamed() ? entry.note : entry.reason);
}

namespace {

constexpr std::size_t kLongestKept = 12;

// Keeps the `kLongestKept` longest names given to it.
class Longest {
public:
    // When 12 names are kept and the new one is no longer than the shortest of them, it is skipped
    // without searching.
    void offer(std::string_view name)
    {
        if (names_.size() == kLongestKept && name.size() <= names_.back().size())
            return;
        // With the comparator a longer than b, upper_bound lands after all names at least as long,
        // so a tie goes behind the names offered earlier: with lengths 9, 7, 7 kept, a new 7 goes
        // third.
        const auto at = std::upper_bound(names_.begin(), names_.end(), name,
                                         [](std::string_view a, std::string_view b) { return a.size() > b.size(); });
        names_.insert(at, name);
        if (names_.size() > kLongestKept)
            names_.pop_back();
    }
    // Moves the names out, so call it once.
    std::vector<std::string_view> take() { return std::move(names_); }

private:
    std::vector<std::string_view> names_;  // longest first
};

} // namespace

RenamePlanRows::RenamePlanRows(std::shared_ptr<const RenamePlan> plan) : plan_(std::move(plan))
{
    // files_ is filled only when some file passes through a temporary name; left empty, file()
    // maps index i to entries i and i.
    if (plan_->temporary_steps > 0)
        files_ = plan_files(*plan_);
    Longest old_names, new_names;
    for (std::size_t i = 0; i < size(); ++i) {
        const PlanRow shown = row(i);
        old_names.offer(shown.old_name);
        new_names.offer(shown.new_name);
    }
    longest_old_ = old_names.take();
    longest_new_ = new_names.take();
}

std::vector<std::string_view> RenamePlanRows::longest_names(int column) const
{
    if (column == PlanTable::OldName)
        return longest_old_;
    if (column == PlanTable::NewName)
        return longest_new_;
    return {};
}

PlanRow RenamePlanRows::row(std::size_t index) const
{
    const PlanFile file = this->file(index);
    // The last entry is the file's final step. A file renamed A to a temporary name and then to B
    // shows A from its first entry and B from this one.
    const PlanEntry& entry = plan_->entries[file.last];
    RowMark mark = RowMark::Plain;
    // Not reached or unchanged is muted, any other entry not renamed is a failure, and a rename is
    // plain.
    if (entry.outcome == PlanOutcome::NotReached || entry.unchanged())
        mark = RowMark::Muted;
    else if (!entry.renamed())
        mark = RowMark::Failure;
    return {plan_->entries[file.first].old_name, entry.new_name, mark};
}

// The note, like the mark, comes from the file's last entry.
QString RenamePlanRows::note(std::size_t index) const { return plan_note(plan_->entries[file(index).last]); }

} // namespace nimbrel
