// One rename process at a time: the lock of the working files, held by another process,
// names that process; a waiter is told once whom it waits for and gets the lock when the
// holder ends, however it ends.
#include "child_process.h"
#include "test_dir.h"

#include "platform/run_lock.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbrel::test {
namespace {

// A process that takes the lock, says so and holds it until it is killed.
class Holder {
public:
    explicit Holder(const std::string& path)
        : child_([path](const std::function<void()>& ready) {
              RunLock lock;
              if (!lock.take(path))
                  return 3;
              ready();
              for (;;)
                  pause();
          })
    {
        holding_ = child_.wait_ready();
    }
    bool holding() const { return holding_; }
    pid_t pid() const { return child_.pid(); }
    void kill() { child_.kill(SIGKILL); }

private:
    ChildProcess child_;
    bool holding_ = false;
};

TEST(RunLock, AnotherProcessHoldingItIsNamedAndItsEndFreesTheLock)
{
    TestDir dir;
    const std::string path = dir / "rename.lock";
    Holder holder(path);
    ASSERT_TRUE(holder.holding());

    RunLock lock;
    const Status refused = lock.take(path);
    EXPECT_EQ(refused.error, EWOULDBLOCK);
    EXPECT_EQ(lock.holder(), holder.pid());
    EXPECT_FALSE(lock.held());

    // Killed, it leaves its id behind; the next holder writes its own.
    holder.kill();
    for (int i = 0; i < 200 && !lock.take(path); ++i)
        usleep(10 * 1000);
    EXPECT_TRUE(lock.held());
    EXPECT_EQ(read_file(path), std::to_string(getpid()) + "\n");
    lock.release();
    EXPECT_EQ(read_file(path), "") << "a released lock names no holder";
}

TEST(RunLock, AWaiterIsToldOnceWhomItWaitsForAndTakesTheLockWhenTheHolderEnds)
{
    TestDir dir;
    const std::string path = dir / "rename.lock";
    Holder holder(path);
    ASSERT_TRUE(holder.holding());

    RunLock lock;
    std::vector<long> told;
    int ticks = 0;
    const Status taken = lock.take_waiting(
        path, [&](long holder_id) { told.push_back(holder_id); },
        [&] {
            if (++ticks == 5)
                holder.kill();
        });
    EXPECT_TRUE(taken.ok()) << taken.reason();
    EXPECT_TRUE(lock.held());
    EXPECT_EQ(told, std::vector<long>{holder.pid()});
    EXPECT_GE(ticks, 5);
}

// The moment between a holder's taking the lock and its writing its id: the file still
// holds the id of a holder that was killed. The waiter names the new holder all the same.
TEST(RunLock, AWaiterNamesAHolderThatHasNotYetWrittenItsId)
{
    TestDir dir;
    const std::string path = dir / "rename.lock";
    ChildProcess killed([](const std::function<void()>&) { return 0; });
    killed.wait();
    write_file(path, std::to_string(killed.pid()) + "\n");
    ChildProcess holder([path](const std::function<void()>& ready) {
        const int fd = open(path.c_str(), O_RDWR);
        if (fd < 0 || flock(fd, LOCK_EX) != 0)
            return 3;
        ready();
        usleep(60 * 1000);
        const std::string id = std::to_string(getpid()) + "\n";
        if (ftruncate(fd, 0) != 0 || pwrite(fd, id.data(), id.size(), 0) < 0)
            return 4;
        for (;;)
            pause();
    });
    ASSERT_TRUE(holder.wait_ready());

    RunLock lock;
    std::vector<long> told;
    int ticks = 0;
    const Status taken = lock.take_waiting(
        path, [&](long holder_id) { told.push_back(holder_id); },
        [&] {
            if (++ticks == 3)
                holder.kill();
        });
    EXPECT_TRUE(taken.ok()) << taken.reason();
    EXPECT_EQ(told, std::vector<long>{holder.pid()});
}

TEST(RunLock, AFreeLockIsTakenWithoutWaitingAndTwiceInOneProcessIsOnce)
{
    TestDir dir;
    const std::string path = dir / "rename.lock";
    RunLock lock;
    int told = 0;
    EXPECT_TRUE(lock.take_waiting(path, [&](long) { ++told; }, nullptr).ok());
    EXPECT_EQ(told, 0);
    EXPECT_TRUE(lock.take(path).ok());
    EXPECT_TRUE(lock.held());
}

TEST(RunLock, SomethingElseThanARegularFileInItsPlaceIsRefusedAtOnce)
{
    TestDir dir;
    write_file(dir / "outside", "outside");
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "it is a FIFO, not a regular file"},
        {"directory", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0700), 0); }, "it is a directory"},
        {"link", [&](const std::string& p) { ASSERT_EQ(symlink((dir / "outside").c_str(), p.c_str()), 0); },
         "it is a symbolic link, not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir / (std::string("lock-") + c.what);
        c.make(path);
        RunLock lock;
        int told = 0;
        const Status taken = lock.take_waiting(path, [&](long) { ++told; }, nullptr);
        EXPECT_FALSE(taken.ok());
        EXPECT_EQ(taken.reason(), c.reason);
        EXPECT_EQ(told, 0);
        EXPECT_FALSE(lock.held());
    }
    EXPECT_EQ(read_file(dir / "outside"), "outside");
}

} // namespace
} // namespace nimbrel::test
