#pragma once
// Makes rename plans on a thread of its own, so that planning a directory of 100 000 files
// never holds up typing. It works on copies: the fields copied from the window, and the
// directory read once and kept until its files change. What a template read from the files
// (photo dates, audio tags) is kept while the files are unchanged, so that typing in the
// template field does not read every file again.
#include "engine/field_values.h"
#include "engine/rename_plan.h"
#include "engine/template/template_reads.h"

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
    // The worker's own: the directory last read and the generation of its files.
    std::unique_ptr<PlanDirectory> directory_;
    std::uint64_t directory_generation_ = 0;
    KeptValues kept_;  // of the files of the directory last read
    std::thread thread_;  // last, so that it starts once everything it uses exists
};

} // namespace nimbrel
