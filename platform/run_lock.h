#pragma once
// One rename process at a time per user: an exclusive lock (flock) on a file in the
// private folder. The process holding it writes its process id into the file, so another
// one can say whom it waits for.
#include "status.h"

#include <functional>
#include <string>

namespace nimbrel {

class RunLock {
public:
    RunLock() = default;
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    // Takes the lock at once. EWOULDBLOCK when another process holds it (holder() names
    // it); another reason when the file cannot be used (a FIFO or a link in its place...).
    Status take(const std::string& path);
    // Waits until the lock is free and takes it. `waiting` is told the holder once, before
    // the first wait; `tick` runs every 50 ms while it waits.
    Status take_waiting(const std::string& path, const std::function<void(long holder)>& waiting,
                        const std::function<void()>& tick);
    // The process id written by the holder (0 when unknown). Only while the lock is held
    // by another process.
    long holder() const { return holder_; }
    bool held() const { return held_; }
    void release();

private:
    Status open(const std::string& path);
    long read_holder() const;

    int fd_ = -1;
    bool held_ = false;
    long holder_ = 0;
};

} // namespace nimbrel
