#pragma once
// The plans of one preview, made one after another: the directory is read once and kept
// while its files are unchanged, and what planners read from the files (photo dates, tags)
// is kept in their cache, so that a change of a field plans without reading again.
#include "rename_plan.h"

#include <cstdint>
#include <memory>
#include <string>

namespace nimbrel {

class PreviewPlans {
public:
    PreviewPlans();
    ~PreviewPlans();
    PreviewPlans(const PreviewPlans&) = delete;
    PreviewPlans& operator=(const PreviewPlans&) = delete;

    // The plan of `operation` with the fields of `controls` in `directory` (a full path).
    // `files_generation` changes whenever the directory's files may have changed: the
    // directory is read again then.
    RenamePlan plan(Operation operation, const Controls& controls, const std::string& directory,
                    std::uint64_t files_generation);

private:
    std::unique_ptr<DirectorySnapshot> directory_;
    std::uint64_t generation_ = 0;
    std::unique_ptr<PlanCache> cache_;  // of the files of the directory last read
};

} // namespace nimbrel
