#include "file_ops.h"

#include "ascii.h"
#include "errors.h"

#include <climits>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace nimbrel {

static_assert(kCurrentDirectory == AT_FDCWD);

namespace {

// statfs's f_type of every volume served through FUSE.
constexpr unsigned long kFuseMagic = 0x65735546;

// How a volume renames without ever replacing another entry, best first.
enum class Way {
    NoReplaceFlag,  // renameat2 with RENAME_NOREPLACE: one atomic call
    HardLink,       // link to the new name, then unlink the old one: never replaces either
    CheckFirst,     // lstat finds the new name free, then rename: not atomic, the best left on
                    // volumes that know neither (FAT and exFAT through FUSE)
};

// renameat2 fails so where the volume does not know the no-replace flag. The kernel looks the
// new name up before the volume refuses the flag: a taken name has answered EEXIST already.
bool flag_refused(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

// link fails so where the volume keeps no hard links (and for every directory).
bool links_refused(int error) { return error == EPERM || error == ENOSYS || error == EOPNOTSUPP; }

Status renamed(int result) { return result == 0 ? Status::success() : Status::from_errno(); }

bool on_fuse_volume(int directory)
{
    struct statfs volume;
    const int looked_up = directory == kCurrentDirectory ? statfs(".", &volume) : fstatfs(directory, &volume);
    return looked_up == 0 && static_cast<unsigned long>(volume.f_type) == kFuseMagic;
}

// The ways learned for the volumes (by device) that refused the no-replace flag. An ordinary disk
// never comes here: its rename stays one renameat2 call and nothing more. A volume is learned by
// the first rename that worked another way there, so a run over many files tries the failing
// calls once. While the last rename was on a learned volume, each rename checks with one stat of
// its directory that it is still on that volume (anyone may chdir) and goes straight to its way;
// the first rename elsewhere costs that one call and clears it. A device number that a later
// mount reuses only makes that volume rename the slower way, never replace.
class LearnedVolumes {
public:
    // The way for a rename in `directory` as far as known without trying.
    Way way_here(int directory)
    {
        if (!here_.load(std::memory_order_relaxed))
            return Way::NoReplaceFlag;
        return way_of(directory).value_or(Way::NoReplaceFlag);
    }

    // The learned way of the volume holding `directory`; none when it has not been learned.
    std::optional<Way> way_of(int directory)
    {
        struct stat dot;
        const bool looked_up = fstatat(directory, ".", &dot, 0) == 0;
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [device, way] : ways_) {
            if (looked_up && device == dot.st_dev) {
                here_ = true;
                return way;
            }
        }
        here_ = false;
        return std::nullopt;
    }

    void learn(int directory, Way way)
    {
        struct stat dot;
        if (fstatat(directory, ".", &dot, 0) != 0)
            return;
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& [device, known] : ways_) {
            if (device == dot.st_dev) {
                known = way;
                here_ = true;
                return;
            }
        }
        ways_.emplace_back(dot.st_dev, way);
        here_ = true;
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<dev_t, Way>> ways_;
    std::atomic<bool> here_{false};
};

LearnedVolumes learned_volumes;

struct Moved {
    Status status;
    Way way;  // the way that answered
};

// Renames `from` (in the folder `source`) to `to` (in `target`) the first way the volume does
// not refuse, from `way` on. EEXIST (without words) when `to` answers for an entry.
Moved move_from(int source, int target, Way way, const std::string& from, const std::string& to)
{
    if (way == Way::NoReplaceFlag) {
        if (renameat2(source, from.c_str(), target, to.c_str(), RENAME_NOREPLACE) == 0)
            return {Status::success(), way};
        if (!flag_refused(errno))
            return {Status::from_errno(), way};
        way = Way::HardLink;
    }
    if (way == Way::HardLink) {
        if (linkat(source, from.c_str(), target, to.c_str(), 0) == 0) {
            if (unlinkat(source, from.c_str(), 0) != 0) {
                const Status failed = Status::from_errno();
                unlinkat(target, to.c_str(), 0);
                return {failed, way};
            }
            return {Status::success(), way};
        }
        if (!links_refused(errno))
            return {Status::from_errno(), way};
        way = Way::CheckFirst;
    }
    struct stat st;
    if (fstatat(target, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return {Status::failure(EEXIST), way};
    if (errno != ENOENT)
        return {Status::from_errno(), way};
    return {renamed(renameat(source, from.c_str(), target, to.c_str())), way};
}

Moved move_from(int directory, Way way, const std::string& from, const std::string& to)
{
    return move_from(directory, directory, way, from, to);
}

// The volume's way where it has been learned; otherwise renameat2, and where the volume refuses
// its flag, the next ways, learning the one that worked.
Status move_without_replacing(int source, int target, const std::string& from, const std::string& to)
{
    const Way here = learned_volumes.way_here(source);
    if (here != Way::NoReplaceFlag)
        return move_from(source, target, here, from, to).status;
    if (renameat2(source, from.c_str(), target, to.c_str(), RENAME_NOREPLACE) == 0)
        return Status::success();
    if (!flag_refused(errno))
        return Status::from_errno();
    if (const std::optional<Way> known = learned_volumes.way_of(source))
        return move_from(source, target, *known, from, to).status;
    const Moved moved = move_from(source, target, Way::HardLink, from, to);
    if (moved.status.ok())
        learned_volumes.learn(source, moved.way);
    return moved.status;
}

Status move_without_replacing(int directory, const std::string& from, const std::string& to)
{
    return move_without_replacing(directory, directory, from, to);
}

// Like move_without_replacing, for a `to` that has just been looked up while another entry (or
// this one in another letter case) answered for it: lstat could answer from the kernel's cache
// of that lookup, renameat2 looks the name up anew before it refuses the flag.
Status move_to_name_looked_up_anew(int directory, const std::string& from, const std::string& to)
{
    return move_from(directory, Way::NoReplaceFlag, from, to).status;
}

// A name in `directory` that nothing answers for.
std::optional<std::string> free_name(int directory)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = ".nimbrel-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
        struct stat st;
        if (fstatat(directory, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
            return name;
    }
    return std::nullopt;
}

// A FUSE volume gives each name looked up an inode number of its own, so lstat cannot tell two
// names of one entry; and some of their drivers mishandle a rename onto a name their own entry
// answers to (fusefat frees the file's clusters). So the entry goes to a free name first: if then
// nothing answers for the new name, it was this entry's, and the entry moves there; if something
// does, it is another entry, and this one goes back.
Status change_case_through_free_name(int directory, const std::string& old_name, const std::string& new_name,
                                     const Status& taken)
{
    const std::optional<std::string> parked = free_name(directory);
    if (!parked)
        return Status::failure(EEXIST, "no free name to change the letter case of " + old_name + " through");
    if (Status moved = move_without_replacing(directory, old_name, *parked); !moved)
        return moved;
    const Status placed = move_to_name_looked_up_anew(directory, *parked, new_name);
    if (placed)
        return placed;
    if (const Status back = move_to_name_looked_up_anew(directory, *parked, old_name); !back)
        return Status::failure(back.error, old_name + " is left as " + *parked + ": " + back.reason());
    return placed.error == EEXIST ? taken : placed;
}

// The new name answers for an entry. It may be the old name's own entry in another letter case
// (a case-insensitive volume): then the rename goes on; any other entry makes the name taken.
Status taken_or_case_change(int directory, const std::string& old_name, const std::string& new_name)
{
    Status taken = Status::failure(EEXIST, new_name + " already exists");
    if (!ascii_equal_folded(old_name, new_name))
        return taken;
    if (on_fuse_volume(directory))
        return change_case_through_free_name(directory, old_name, new_name, taken);
    // Elsewhere an inode is the file: one inode that has a single link (or is a directory, which
    // has no hard links) reached by both names is one entry. Two hard links are two entries.
    struct stat old_entry, new_entry;
    if (fstatat(directory, old_name.c_str(), &old_entry, AT_SYMLINK_NOFOLLOW) != 0)
        return Status::from_errno();
    if (fstatat(directory, new_name.c_str(), &new_entry, AT_SYMLINK_NOFOLLOW) == 0 &&
        old_entry.st_dev == new_entry.st_dev && old_entry.st_ino == new_entry.st_ino &&
        (S_ISDIR(old_entry.st_mode) || old_entry.st_nlink == 1))
        return renamed(renameat(directory, old_name.c_str(), directory, new_name.c_str()));
    return taken;
}

} // namespace

bool acceptable_name(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

Status move_file(int directory, const std::string& old_name, const std::string& new_name)
{
    if (!acceptable_name(old_name) || !acceptable_name(new_name))
        return Status::failure(EINVAL, std::string(kRefusedName));
    if (old_name == new_name) {
        struct stat st;
        return fstatat(directory, old_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? Status::success()
                                                                                   : Status::from_errno();
    }
    const Status moved = move_without_replacing(directory, old_name, new_name);
    return moved.error == EEXIST ? taken_or_case_change(directory, old_name, new_name) : moved;
}

Status move_file_between(int source, const std::string& old_name, int target, const std::string& new_name)
{
    if (!acceptable_name(old_name) || !acceptable_name(new_name))
        return Status::failure(EINVAL, std::string(kRefusedName));
    struct stat from, to;
    if (source == target ||
        (fstat(source, &from) == 0 && fstat(target, &to) == 0 && from.st_dev == to.st_dev && from.st_ino == to.st_ino))
        return move_file(source, old_name, new_name);
    const Status moved = move_without_replacing(source, target, old_name, new_name);
    if (moved.error == EEXIST)
        return Status::failure(EEXIST, new_name + " already exists");
    if (moved.error == EXDEV)
        return Status::failure(EXDEV, std::string(kOtherVolume));
    return moved;
}

Status move_file(const std::string& old_name, const std::string& new_name)
{
    return move_file(kCurrentDirectory, old_name, new_name);
}

bool entry_exists(int directory, const std::string& name)
{
    struct stat st;
    return !name.empty() && fstatat(directory, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool delete_file(const std::string& path) { return unlink(path.c_str()) == 0; }

Status move_path(const std::string& from, const std::string& to)
{
    return renamed(::rename(from.c_str(), to.c_str()));
}

bool path_taken(const std::string& path) { return entry_exists(kCurrentDirectory, path); }

bool regular_file_at(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool file_exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string current_directory()
{
    std::vector<char> buffer(4096);
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

std::string program_folder()
{
    std::vector<char> path(PATH_MAX + 1, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), PATH_MAX);
    if (length <= 0)
        return {};
    const std::string self(path.data(), static_cast<std::size_t>(length));
    return self.substr(0, self.rfind('/'));
}

bool directory_gone(int directory)
{
    struct stat st;
    return fstatat(directory, ".", &st, 0) != 0 || st.st_nlink == 0;
}

bool current_directory_gone() { return directory_gone(kCurrentDirectory); }

bool hits_every_rename(Status& failure, int directory)
{
    switch (failure.error) {
    case EROFS:
    case ENOSPC:
    case EDQUOT:
    case EACCES:
    case EIO:
    case ENOTCONN:
    case ESTALE:
        return true;
    case ENOENT:
        if (!directory_gone(directory))
            return false;
        failure.detail = "the directory is gone";
        return true;
    default:
        return false;
    }
}

DirectoryHandle::~DirectoryHandle() { close(); }

DirectoryHandle::DirectoryHandle(DirectoryHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

DirectoryHandle& DirectoryHandle::operator=(DirectoryHandle&& other) noexcept
{
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

Status DirectoryHandle::open(const std::string& path)
{
    close();
    fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return fd_ >= 0 ? Status::success() : Status::from_errno();
}

void DirectoryHandle::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void change_directory(const std::string& path)
{
    if (chdir(path.c_str()) != 0)
        throw InputOutputError(cannot_enter_text(path, std::strerror(errno)));
}

std::string cannot_enter_text(const std::string& path, const std::string& why)
{
    return "Cannot enter the directory \"" + path + "\": " + why;
}

} // namespace nimbrel
