#include "plan_worker.h"

#include "platform/memory.h"

#include <exception>

namespace nimbrel {

PlanWorker::PlanWorker(std::function<void(Result)> deliver)
    : deliver_(std::move(deliver)), thread_([this] { run(); })
{
    // Plans are made and freed over and over from now on: their memory is kept for the
    // next one rather than faulted in again page by page.
    keep_freed_memory();
}

PlanWorker::~PlanWorker()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void PlanWorker::request(Request request)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        pending_ = std::move(request);
    }
    wake_.notify_one();
}

void PlanWorker::run()
{
    for (;;) {
        Request request;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || pending_; });
            if (stopping_)
                return;
            request = std::move(*pending_);
            pending_.reset();
        }
        auto made = std::make_shared<const RenamePlan>(plan(request));
        deliver_({request.id, std::move(made)});
    }
}

RenamePlan PlanWorker::plan(const Request& request)
{
    try {
        return plans_.plan(request.operation, request.fields, request.directory, request.files_generation);
    } catch (const std::exception& error) {
        // Nothing that fails here may end the program: the preview says it instead.
        RenamePlan failed;
        failed.stop = std::string("No preview: ") + error.what();
        return failed;
    }
}

} // namespace nimbrel
