#pragma once
// Makes rename plans on a thread of its own, so that planning a directory of 100 000 files
// never holds up typing. It works on copies: the fields copied from the window, and the
// directory read once and kept until its files change, and what planners read from the
// files kept while they are unchanged (PreviewPlans).
#include "engine/field_values.h"
#include "engine/preview_plans.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace nimbrel {

// What a plan is made of: the operation of the page in front, the fields and the directory.
struct PlanInput {
    Operation operation = Operation::Exchange;
    FieldValues fields;
    std::string directory;  // full path
};

class PlanWorker {
public:
    struct Request : PlanInput {
        std::uint64_t id = 0;
        // Changes whenever the directory's files may have changed: it is read again.
        std::uint64_t files_generation = 0;
    };
    struct Result {
        std::uint64_t id = 0;
        std::shared_ptr<const RenamePlan> plan;
    };

    // `deliver` is called on the worker's thread with each plan made.
    explicit PlanWorker(std::function<void(Result)> deliver);
    // Waits for the plan in hand, if any; no plan is delivered afterwards.
    ~PlanWorker();
    PlanWorker(const PlanWorker&) = delete;
    PlanWorker& operator=(const PlanWorker&) = delete;

    // Plans `request` next; a request not yet started is dropped for it.
    void request(Request request);

private:
    void run();
    RenamePlan plan(const Request& request);

    std::function<void(Result)> deliver_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Request> pending_;
    bool stopping_ = false;
    PreviewPlans plans_;  // the worker's own: the directory last read, the values kept
    std::thread thread_;  // last, so that it starts once everything it uses exists
};

} // namespace nimbrel
