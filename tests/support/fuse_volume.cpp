#include "fuse_volume.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/loop.h>
#include <spawn.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace nimbrel::test {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kToolTime = std::chrono::seconds(30);
constexpr auto kMountTime = std::chrono::seconds(10);
constexpr auto kVolumeLife = std::chrono::seconds(30);

// Full path of a program on PATH or in the system folders (mkfs tools live in sbin); "" when
// there is none.
std::string find_tool(const std::string& name)
{
    std::string folders = "/usr/sbin:/sbin:/usr/bin:/bin";
    if (const char* path = std::getenv("PATH"))
        folders = std::string(path) + ":" + folders;
    std::istringstream in(folders);
    for (std::string folder; std::getline(in, folder, ':');) {
        const std::string candidate = folder + "/" + name;
        if (!folder.empty() && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// Starts a program with its output appended to `log`; -1 when it cannot be started.
pid_t start(const std::vector<std::string>& args, const std::string& log)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

// Waits up to `limit` for the child to end; its exit code, or -1 when it is still running.
int wait_for(pid_t pid, Clock::duration limit)
{
    const auto deadline = Clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (done < 0)
            return 127;
        if (Clock::now() > deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void stop(pid_t pid)
{
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Runs a program to its end (killed after kToolTime); its exit code, -1 when it hung.
int run(const std::vector<std::string>& args, const std::string& log)
{
    const pid_t pid = start(args, log);
    if (pid < 0)
        return 127;
    const int code = wait_for(pid, kToolTime);
    if (code < 0)
        stop(pid);
    return code;
}

std::string read_text(const std::string& path)
{
    try {
        return read_file(path);
    } catch (const std::exception&) {
        return {};
    }
}

dev_t device_of(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_dev : 0;
}

// The current directory lies in `folder`; read from /proc without asking the volume, whose
// driver might not answer.
bool standing_in(const std::string& folder)
{
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/cwd", buffer, sizeof buffer - 1);
    if (length < 0)
        return false;
    const std::string cwd(buffer, static_cast<std::size_t>(length));
    return cwd == folder || cwd.rfind(folder + "/", 0) == 0;
}

} // namespace

std::string volume_kind_name(VolumeKind kind) { return kind == VolumeKind::Fat ? "FAT" : "exFAT"; }

FuseVolume::FuseVolume(VolumeKind kind)
    : kind_(kind), image_(dir_ / "volume.img"), mount_point_(dir_.make_dir("mount")), log_(dir_ / "driver.log")
{
    const std::string name = volume_kind_name(kind);
    if (geteuid() != 0)
        unavailable_ = "mounting a " + name + " volume through FUSE needs root";
    else if (access("/dev/fuse", R_OK | W_OK) != 0)
        unavailable_ = "no /dev/fuse on this machine: no FUSE volume can be mounted";
    if (!unavailable_.empty())
        return;
    mounted_ = kind == VolumeKind::Fat ? mount_fat() : mount_exfat();
}

FuseVolume::~FuseVolume() { unmount(); }

void FuseVolume::watch_driver()
{
    std::unique_lock<std::mutex> lock(watch_mutex_);
    if (watch_stopped_.wait_for(lock, kVolumeLife, [this] { return stop_watching_; }))
        return;
    // Ending the driver aborts the volume's connection: every call waiting on it fails. The
    // driver stays an unreaped child until unmount() waits for it, so the number is still its own.
    if (driver_ > 0) {
        driver_hung_ = true;
        kill(driver_, SIGKILL);
    }
}

void FuseVolume::stop_watching()
{
    {
        std::lock_guard<std::mutex> lock(watch_mutex_);
        stop_watching_ = true;
    }
    watch_stopped_.notify_all();
    if (watchdog_.joinable())
        watchdog_.join();
}

bool FuseVolume::mount_fat()
{
    const std::string mkfs = find_tool("mkfs.fat");
    const std::string driver = find_tool("fusefat");
    if (mkfs.empty() || driver.empty()) {
        unavailable_ = "mkfs.fat (dosfstools) or fusefat is not installed: bash scripts/install-deps.sh --test";
        return false;
    }
    // FAT32, as on a camera card: its smallest size with 512-byte clusters.
    write_file(image_, "");
    if (truncate(image_.c_str(), 40L << 20) != 0 || run({mkfs, "-F", "32", "-n", "NIMBREL", image_}, log_) != 0) {
        failure_ = "mkfs.fat failed: " + read_text(log_);
        return false;
    }
    // -o rw+: fusefat mounts read-only without it.
    driver_ = start({driver, "-f", "-o", "rw+", image_, mount_point_}, log_);
    return wait_until_mounted();
}

bool FuseVolume::mount_exfat()
{
    const std::string mkfs = find_tool("mkfs.exfat");
    const std::string driver = find_tool("mount.exfat-fuse");
    if (mkfs.empty() || driver.empty()) {
        unavailable_ = "mkfs.exfat (exfatprogs) or mount.exfat-fuse (exfat-fuse) is not installed: "
                       "bash scripts/install-deps.sh --test";
        return false;
    }
    write_file(image_, "");
    if (truncate(image_.c_str(), 8L << 20) != 0 || run({mkfs, image_}, log_) != 0) {
        failure_ = "mkfs.exfat failed: " + read_text(log_);
        return false;
    }
    // Run as root, exfat-fuse mounts a block device only: the image goes behind a loop device,
    // which clears itself once nothing holds it any more.
    const int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    if (control < 0) {
        unavailable_ = "no /dev/loop-control: exfat-fuse run as root mounts only block devices";
        return false;
    }
    const int image = open(image_.c_str(), O_RDWR | O_CLOEXEC);
    for (int attempt = 0; attempt < 20 && loop_fd_ < 0 && image >= 0; ++attempt) {
        const int number = ioctl(control, LOOP_CTL_GET_FREE);
        if (number < 0)
            break;
        const std::string device = "/dev/loop" + std::to_string(number);
        const int fd = open(device.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            break;
        if (ioctl(fd, LOOP_SET_FD, image) == 0) {
            loop_fd_ = fd;
            loop_device_ = device;
        } else {
            close(fd);  // another process took that device first (EBUSY): ask again
        }
    }
    const int loop_error = errno;
    if (image >= 0)
        close(image);
    close(control);
    if (loop_fd_ < 0) {
        unavailable_ = std::string("no loop device could be set up: ") + std::strerror(loop_error);
        return false;
    }
    struct loop_info64 info {};
    info.lo_flags = LO_FLAGS_AUTOCLEAR;
    ioctl(loop_fd_, LOOP_SET_STATUS64, &info);
    // -d keeps the driver in the foreground (its debug lines go to the log), so it can be
    // waited for and, should it hang, ended.
    driver_ = start({driver, "-d", loop_device_, mount_point_}, log_);
    return wait_until_mounted();
}

bool FuseVolume::wait_until_mounted()
{
    if (driver_ < 0) {
        failure_ = "the FUSE driver could not be started";
        return false;
    }
    watchdog_ = std::thread([this] { watch_driver(); });
    const dev_t folder = device_of(dir_.path());
    const auto deadline = Clock::now() + kMountTime;
    while (Clock::now() < deadline) {
        if (device_of(mount_point_) != folder)
            return true;
        // Looked at, not reaped: the driver's number stays its own while the watchdog may use it.
        siginfo_t ended{};
        if (waitid(P_PID, static_cast<id_t>(driver_), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            ended.si_pid == driver_) {
            failure_ = "the FUSE driver ended without mounting the volume: " + read_text(log_);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    failure_ = "the volume was not mounted within 10 s: " + read_text(log_);
    return false;
}

void FuseVolume::unmount()
{
    stop_watching();
    if (mounted_) {
        mounted_ = false;
        // A test that entered the volume would keep it busy.
        if (standing_in(mount_point_) && chdir(test_root().c_str()) != 0)
            (void)!chdir("/");
        // The umount tool rather than the call: a hung driver would leave the call waiting for ever.
        const std::string umount = find_tool("umount");
        const bool unmounted =
            umount.empty() ? umount2(mount_point_.c_str(), 0) == 0 : run({umount, mount_point_}, log_) == 0;
        if (!unmounted) {
            if (driver_ > 0) {
                stop(driver_);
                driver_ = -1;
            }
            umount2(mount_point_.c_str(), MNT_DETACH);
        }
    }
    if (driver_ > 0) {
        if (wait_for(driver_, kMountTime) < 0)
            stop(driver_);
        driver_ = -1;
    }
    detach_loop_device();
}

void FuseVolume::detach_loop_device()
{
    if (loop_fd_ < 0)
        return;
    ioctl(loop_fd_, LOOP_CLR_FD, 0);
    close(loop_fd_);
    loop_fd_ = -1;
}

std::string FuseVolume::unmount_and_check()
{
    unmount();
    if (driver_hung_)
        return "the FUSE driver did not answer and was ended after " + std::to_string(kVolumeLife.count()) + " s";
    const std::string fsck = find_tool(kind_ == VolumeKind::Fat ? "fsck.fat" : "fsck.exfat");
    if (fsck.empty())
        return "no fsck for the volume is installed";
    const std::string report = dir_ / "fsck.log";
    if (run({fsck, "-n", image_}, report) == 0)
        return {};
    return read_text(report);
}

} // namespace nimbrel::test
