/*
 * Keeps one DirectorySnapshot between previews and reads it again only when the path, the files
 * generation, the depth or the picked files change. The planners' cache is dropped only when the
 * path changes, and each plan is made from the kept snapshot.
 */
#include "preview_plans.h"

#include "directory_snapshot.h"
#include "plan_runner.h"

namespace nimbrel {

PreviewPlans::PreviewPlans() = default;
PreviewPlans::~PreviewPlans() = default;

RenamePlan PreviewPlans::plan(Operation operation, const Controls& controls, const std::string& directory,
                              std::uint64_t files_generation)
{
    const RunStart start = start_run(operation_definition(operation), controls);
    const int depth = start.depth;
    if (!directory_ || directory_->path() != directory || generation_ != files_generation ||
        directory_->depth() != depth || directory_->picked() != start.picked) {
        if (directory_ && directory_->path() != directory)
            cache_.reset();
        directory_.reset();  // one directory in memory at a time
        directory_ = std::make_unique<DirectorySnapshot>(directory, depth, start.picked);
        generation_ = files_generation;
    }
    return plan_rename(operation, controls, *directory_, &cache_);
}

} // namespace nimbrel
