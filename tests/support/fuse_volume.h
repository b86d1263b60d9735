#pragma once
// A small FAT or exFAT volume for one test, as on a camera card or a USB drive: an image made
// with mkfs in a private folder of the test area, mounted through FUSE (fusefat, exfat-fuse)
// while the object lives and unmounted when it goes, also after a failed test. Where this
// machine cannot mount one (no /dev/fuse, not root, a tool or a loop device missing) the volume
// says why, and the test skips. A driver that stops answering would hold the test in the
// kernel for ever: a volume lives 30 s at most, then its driver is ended and the calls fail.
#include "test_dir.h"

#include <condition_variable>
#include <mutex>
#include <ostream>
#include <string>
#include <sys/types.h>
#include <thread>

namespace nimbrel::test {

enum class VolumeKind { Fat, Exfat };

// "FAT" or "exFAT" (test names use them).
std::string volume_kind_name(VolumeKind kind);
inline void PrintTo(VolumeKind kind, std::ostream* out) { *out << volume_kind_name(kind); }

class FuseVolume {
public:
    explicit FuseVolume(VolumeKind kind);
    ~FuseVolume();
    FuseVolume(const FuseVolume&) = delete;
    FuseVolume& operator=(const FuseVolume&) = delete;

    bool mounted() const { return mounted_; }
    // Why this machine cannot mount the volume (a test skips); empty where it can.
    const std::string& unavailable() const { return unavailable_; }
    // Why mounting failed where it should have worked (a test fails), with the tool's words.
    const std::string& failure() const { return failure_; }

    const std::string& path() const { return mount_point_; }  // no trailing '/'
    std::string operator/(const std::string& name) const { return mount_point_ + "/" + name; }

    // Unmounts the volume and checks its file system with fsck, changing nothing. Returns what
    // fsck found wrong (or that the driver hung), empty for a sound volume. The volume is no
    // longer usable afterwards.
    std::string unmount_and_check();

private:
    void watch_driver();
    void stop_watching();
    bool mount_fat();
    bool mount_exfat();
    bool wait_until_mounted();
    void unmount();
    void detach_loop_device();

    VolumeKind kind_;
    TestDir dir_;  // the image, the mount point and the driver's log
    std::string image_;
    std::string mount_point_;
    std::string log_;
    std::string loop_device_;
    int loop_fd_ = -1;
    pid_t driver_ = -1;  // the FUSE driver, kept in the foreground as a child
    bool mounted_ = false;
    std::string unavailable_;
    std::string failure_;

    std::mutex watch_mutex_;
    std::condition_variable watch_stopped_;
    bool stop_watching_ = false;
    bool driver_hung_ = false;
    std::thread watchdog_;
};

} // namespace nimbrel::test
