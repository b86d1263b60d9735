#include "run_lock.h"

#include "text_stream.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace nimbrel {

namespace {

bool process_alive(long pid) { return pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

} // namespace

RunLock::~RunLock() { release(); }

Status RunLock::open(const std::string& path)
{
    if (fd_ >= 0)
        return Status::success();
    Status status;
    fd_ = open_regular_file(path, O_RDWR | O_CREAT, Links::Refuse, status);
    return status;
}

long RunLock::read_holder() const
{
    char text[32] = {};
    const ssize_t n = pread(fd_, text, sizeof text - 1, 0);
    return n > 0 ? std::strtol(text, nullptr, 10) : 0;
}

Status RunLock::take(const std::string& path)
{
    if (held_)
        return Status::success();
    if (Status opened = open(path); !opened)
        return opened;
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const Status failed = Status::from_errno();
        holder_ = failed.error == EWOULDBLOCK ? read_holder() : 0;
        return failed;
    }
    held_ = true;
    holder_ = 0;
    // The id only helps another process say whom it waits for; the lock holds without it.
    const std::string pid = std::to_string(static_cast<long>(getpid())) + "\n";
    if (ftruncate(fd_, 0) != 0 || pwrite(fd_, pid.data(), pid.size(), 0) < 0) {
        // Waiters then name no process.
    }
    return Status::success();
}

Status RunLock::take_waiting(const std::string& path, const std::function<void(long holder)>& waiting,
                             const std::function<void()>& tick)
{
    Status status = take(path);
    if (status.error != EWOULDBLOCK)
        return status;
    // A new holder writes its id just after it has taken the lock; until then the file holds
    // nothing or the id of a holder that was killed. Give it a moment before naming it.
    for (int i = 0; i < 40 && !process_alive(holder_); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if ((status = take(path)).error != EWOULDBLOCK)
            return status;
    }
    if (waiting)
        waiting(process_alive(holder_) ? holder_ : 0);
    while ((status = take(path)).error == EWOULDBLOCK) {
        if (tick)
            tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return status;
}

void RunLock::release()
{
    if (fd_ < 0)
        return;
    if (held_ && ftruncate(fd_, 0) != 0) {
        // A stale id is harmless: the lock itself ends with the close.
    }
    close(fd_);  // ends the lock
    fd_ = -1;
    held_ = false;
}

} // namespace nimbrel
