#include "history.h"

#include "messages.h"

#include "platform/file_ops.h"
#include "platform/text_stream.h"
#include "platform/user_folders.h"
#include "platform/whole_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace nimbrel {

namespace fs = std::filesystem;

namespace {

// Entries are named by a sequence number of this many digits, so that names sort by age.
constexpr std::size_t kEntryNameDigits = 10;
// A folder being written, and one being removed: never an entry.
constexpr const char* kNewPrefix = ".new-";
constexpr const char* kGonePrefix = ".gone-";

bool entry_name(const std::string& name)
{
    return name.size() == kEntryNameDigits &&
           std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string numbered(unsigned long long number)
{
    std::string name = std::to_string(number);
    return std::string(kEntryNameDigits - std::min(kEntryNameDigits, name.size()), '0') + name;
}

Status from_error_code(const std::error_code& error)
{
    return error ? Status::failure(error.value()) : Status::success();
}

// The names in the history's folder: entries (sorted, oldest first) and leftovers of a kill.
void read_folder(const std::string& folder, std::vector<std::string>& entries, std::vector<std::string>* leftovers)
{
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (entry_name(name))
            entries.push_back(name);
        else if (leftovers && (name.rfind(kNewPrefix, 0) == 0 || name.rfind(kGonePrefix, 0) == 0))
            leftovers->push_back(name);
    }
    std::sort(entries.begin(), entries.end());
}

Status sync_folder(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Status::from_errno();
    const Status synced = fsync(fd) == 0 ? Status::success() : Status::from_errno();
    ::close(fd);
    return synced;
}

// The files of an entry being written and its folder, made durable together: the writing of
// all of them is started, then waited for, and then they are synced at the same time, so that
// no sync waits for another's write or flush (each costs milliseconds while other programs
// write; on a journaling volume the first commits them all).
class SyncedTogether {
public:
    SyncedTogether() = default;
    SyncedTogether(const SyncedTogether&) = delete;
    SyncedTogether& operator=(const SyncedTogether&) = delete;
    ~SyncedTogether()
    {
        for (const int fd : fds_)
            ::close(fd);
    }
    void add(int fd) { fds_.push_back(fd); }
    [[nodiscard]] Status sync()
    {
        // Only a head start: the syncs below decide.
        for (const int fd : fds_)
            (void)sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        for (const int fd : fds_)
            (void)sync_file_range(fd, 0, 0,
                                  SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
        // The syncs go out together: the block layer sends one flush of the disk's cache for
        // those that wait at the same time, where one after another each waits for its own.
        std::vector<int> errors(fds_.size(), 0);
        std::vector<std::thread> others;
        for (std::size_t i = 1; i < fds_.size(); ++i) {
            try {
                others.emplace_back([this, i, &errors] { errors[i] = fsync(fds_[i]) == 0 ? 0 : errno; });
            } catch (const std::system_error&) {
                errors[i] = fsync(fds_[i]) == 0 ? 0 : errno;  // no thread to be had: in turn
            }
        }
        if (!fds_.empty())
            errors[0] = fsync(fds_[0]) == 0 ? 0 : errno;
        for (std::thread& other : others)
            other.join();
        Status status;
        for (const int error : errors)
            if (error != 0 && status)
                status = Status::failure(error);
        for (const int fd : fds_)
            if (::close(fd) != 0 && status)
                status = Status::from_errno();
        fds_.clear();
        return status;
    }

private:
    std::vector<int> fds_;
};

// A new file in a folder of the history's that no reader looks into yet, synced with the
// entry's other files.
Status write_new(const std::string& path, std::string_view bytes, SyncedTogether& files)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return Status::from_errno();
    Status status;
    while (!bytes.empty() && status) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n > 0)
            bytes.remove_prefix(static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            status = n < 0 ? Status::from_errno() : Status::failure(EIO);
    }
    if (!status) {
        ::close(fd);
        return status;
    }
    files.add(fd);
    return status;
}

// The working file at `from` in a folder being written, as `to`, synced with the entry's
// other files: a second link to the same file where the volume allows, since no working
// file is ever written again in place once its process ended (a process or an undo that
// changes one replaces it or removes it), else a copy. A missing file gives none, and so
// does a companion of the undo file that is no regular file (the undo passes over it as well).
// An empty file is created anew: an empty working file may be opened again and written.
// The undo file is on the volume already (its process synced it when it closed it): a link
// to it needs only the folder's sync.
enum class Need { UndoFile, Companion };
Status place_new(const std::string& from, const std::string& to, SyncedTogether& files, Need need = Need::Companion)
{
    Status opened;
    const int source = open_regular_file(from, O_RDONLY, Links::Refuse, opened);
    if (source < 0)
        return opened.error == ENOENT || need == Need::Companion ? Status::success() : opened;
    struct stat st;
    if (fstat(source, &st) == 0 && st.st_size > 0 && link(from.c_str(), to.c_str()) == 0) {
        struct stat linked;
        if (lstat(to.c_str(), &linked) == 0 && linked.st_dev == st.st_dev && linked.st_ino == st.st_ino) {
            if (need == Need::UndoFile)
                ::close(source);
            else
                files.add(source);
            return Status::success();
        }
        (void)unlink(to.c_str());  // another file took the working file's name meanwhile
    }
    ::close(source);
    std::string bytes;
    if (const Status read = read_file_bytes(from, bytes); !read)
        return read.error == ENOENT || need == Need::Companion ? Status::success() : read;
    return write_new(to, bytes, files);
}

// A copy of the working file at `from` replacing `to` in an entry atomically (synced).
Status replace_with_copy(const std::string& from, const std::string& to, Need need = Need::Companion)
{
    std::string bytes;
    if (const Status read = read_file_bytes(from, bytes); !read)
        return read.error == ENOENT || need == Need::Companion ? Status::success() : read;
    return save_file_atomically(to, bytes).status;
}

std::string entry_text(const HistoryEntry& entry)
{
    return "when " + std::to_string(static_cast<long long>(entry.when)) + "\noperation " + entry.operation +
           "\nfiles " + std::to_string(entry.files) + "\nleft " + std::to_string(entry.left) + "\nfolder " +
           entry.folder + "\n";
}

bool parse_entry(const std::string& text, HistoryEntry& entry)
{
    bool has_when = false, has_folder = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const std::size_t blank = line.find(' ');
        if (blank == std::string::npos)
            continue;
        const std::string key = line.substr(0, blank);
        const std::string value = line.substr(blank + 1);
        const auto number = [&value] { return std::strtoull(value.c_str(), nullptr, 10); };
        if (key == "when") {
            entry.when = static_cast<std::time_t>(number());
            has_when = true;
        } else if (key == "operation") {
            entry.operation = value;
        } else if (key == "files") {
            entry.files = number();
        } else if (key == "left") {
            entry.left = number();
        } else if (key == "folder") {
            entry.folder = value;
            has_folder = true;
        }
    }
    return has_when && has_folder;
}

bool same_bytes(const std::string& one, const std::string& other)
{
    std::string a, b;
    const Status read_a = read_file_bytes(one, a);
    const Status read_b = read_file_bytes(other, b);
    if (!read_a || !read_b)
        return read_a.error == ENOENT && read_b.error == ENOENT;
    return a == b;
}

Status remove_folder(const std::string& path)
{
    std::error_code error;
    fs::remove_all(path, error);
    return from_error_code(error);
}

} // namespace

WorkingFiles HistoryEntry::undo_files(const WorkingFiles& working) const
{
    WorkingFiles files = WorkingFiles::in_folder(path);
    files.lock_file_path = working.lock_file_path;
    files.temp_file_path = working.temp_file_path;
    return files;
}

History History::of_user()
{
    const UserFolderPath state = user_folder(UserFolder::State, false);
    return History(state.path.empty() ? std::string() : state.path + kHistoryFolderName + "/");
}

History::Lock::Lock(const History& history)
{
    const UserFolderPath state = user_folder(UserFolder::State, true);
    if (!state.status) {
        status_ = state.status;
        return;
    }
    if (mkdir(history.folder().c_str(), 0700) != 0 && errno != EEXIST) {
        status_ = Status::from_errno();
        return;
    }
    struct stat st;
    if (lstat(history.folder().c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        status_ = Status::failure(ENOTDIR);
        return;
    }
    const std::string path = history.folder() + kHistoryLockName;
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd_ < 0) {
        status_ = Status::from_errno();
        return;
    }
    // Held for the length of one entry's writing or one undo: waited for.
    while (flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            status_ = Status::from_errno();
            ::close(fd_);
            fd_ = -1;
            return;
        }
    }
}

History::Lock::~Lock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

Status History::keep(const WorkingFiles& working, const HistoryEntry& entry) const
{
    if (!known())
        return Status::failure(ENOENT, "no home folder is known (HOME is not set)");
    const Lock lock(*this);
    if (!lock.status())
        return lock.status();

    std::vector<std::string> entries, leftovers;
    read_folder(folder_, entries, &leftovers);
    // What a process killed while it wrote or removed an entry left, and entries whose undo
    // file an undo of their own copies deleted before it was killed.
    for (const std::string& name : leftovers)
        (void)remove_folder(folder_ + name);
    for (auto name = entries.begin(); name != entries.end();) {
        if (regular_file_at(folder_ + *name + "/" + kUndoFileName)) {
            ++name;
            continue;
        }
        HistoryEntry dead;
        dead.path = folder_ + *name + "/";
        (void)remove(dead);
        name = entries.erase(name);
    }

    std::string staging = folder_ + kNewPrefix + "XXXXXX";
    if (!mkdtemp(staging.data()))
        return Status::from_errno();
    staging += "/";
    const WorkingFiles copies = WorkingFiles::in_folder(staging);
    SyncedTogether files;
    Status status = place_new(working.undo_file_path, copies.undo_file_path, files, Need::UndoFile);
    if (status)
        status = place_new(working.directory_record_path, copies.directory_record_path, files);
    if (status)
        status = place_new(working.identities_path, copies.identities_path, files);
    if (status)
        status = place_new(working.acdc_undo_file_path, copies.acdc_undo_file_path, files);
    if (status && !regular_file_at(copies.undo_file_path))
        status = Status::failure(ENOENT, "the process left no undo file");
    if (status)
        status = write_new(staging + kHistoryEntryFileName, entry_text(entry), files);
    if (status) {
        // The folder's names go with its files: all of them are there before its rename.
        const int folder = ::open(staging.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            status = Status::from_errno();
        else
            files.add(folder);
    }
    if (status)
        status = files.sync();
    const unsigned long long next = entries.empty() ? 1 : std::strtoull(entries.back().c_str(), nullptr, 10) + 1;
    const std::string name = numbered(next);
    if (status && std::rename(staging.c_str(), (folder_ + name).c_str()) != 0)
        status = Status::from_errno();
    if (!status) {
        (void)remove_folder(staging);
        return status;
    }
    // The oldest beyond the length are set aside for removal in the one sync of the folder
    // that brings the new entry in.
    entries.push_back(name);
    std::vector<std::string> oldest;
    for (std::size_t i = 0; i + kHistoryLength < entries.size(); ++i)
        if (std::rename((folder_ + entries[i]).c_str(), (folder_ + kGonePrefix + entries[i]).c_str()) == 0)
            oldest.push_back(entries[i]);
    (void)sync_folder(folder_);
    for (const std::string& gone : oldest)
        (void)remove_folder(folder_ + kGonePrefix + gone);
    return Status::success();
}

Status History::list(std::vector<HistoryEntry>& entries) const
{
    entries.clear();
    if (!known())
        return Status::failure(ENOENT, "no home folder is known (HOME is not set)");
    std::vector<std::string> names;
    read_folder(folder_, names, nullptr);
    // Beyond the newest kHistoryLength: an entry whose writer was killed before it removed
    // the oldest.
    for (auto name = names.rbegin(); name != names.rend() && entries.size() < kHistoryLength; ++name) {
        HistoryEntry entry;
        entry.path = folder_ + *name + "/";
        std::string text;
        // An entry removed meanwhile is none.
        if (!read_file_bytes(entry.path + kHistoryEntryFileName, text) || !parse_entry(text, entry))
            continue;
        if (!regular_file_at(entry.path + kUndoFileName))
            continue;
        entries.push_back(std::move(entry));
    }
    return Status::success();
}

bool History::same_process(const WorkingFiles& working, const HistoryEntry& entry)
{
    const WorkingFiles copies = WorkingFiles::in_folder(entry.path);
    return regular_file_at(working.undo_file_path) && same_bytes(working.undo_file_path, copies.undo_file_path) &&
           same_bytes(working.directory_record_path, copies.directory_record_path);
}

Status History::follow_undo(const WorkingFiles& working, const HistoryEntry& entry, std::size_t left) const
{
    if (!regular_file_at(working.undo_file_path))
        return remove(entry);
    const WorkingFiles copies = WorkingFiles::in_folder(entry.path);
    // As the undo rewrites its own files: the identities go first and come back after the
    // undo file, so that no identities of other pairs stand beside it.
    delete_file(copies.identities_path);
    Status status = replace_with_copy(working.undo_file_path, copies.undo_file_path, Need::UndoFile);
    if (status)
        status = replace_with_copy(working.identities_path, copies.identities_path);
    if (status)
        status = replace_with_copy(working.acdc_undo_file_path, copies.acdc_undo_file_path);
    if (!status)
        return status;
    return after_own_undo(entry, left);
}

Status History::after_own_undo(const HistoryEntry& entry, std::size_t left) const
{
    if (!regular_file_at(entry.path + kUndoFileName))
        return remove(entry);
    HistoryEntry changed = entry;
    changed.left = left;
    return save_file_atomically(entry.path + kHistoryEntryFileName, entry_text(changed)).status;
}

Status History::take_description_copy(const WorkingFiles& working, const HistoryEntry& entry) const
{
    const WorkingFiles copies = WorkingFiles::in_folder(entry.path);
    if (path_taken(copies.acdc_undo_file_path))
        return Status::success();  // the copy of the file as it was before the first conversion
    return replace_with_copy(working.acdc_undo_file_path, copies.acdc_undo_file_path);
}

Status History::remove(const HistoryEntry& entry) const
{
    std::string path = entry.path;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const std::string name = path.substr(path.rfind('/') + 1);
    const std::string gone = folder_ + kGonePrefix + name;
    if (std::rename(path.c_str(), gone.c_str()) != 0)
        return Status::from_errno();
    (void)sync_folder(folder_);
    return remove_folder(gone);
}

std::string history_time(std::time_t when)
{
    std::tm local{};
    localtime_r(&when, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::string history_files(const HistoryEntry& entry)
{
    std::string count = files_phrase(entry.files);
    if (entry.left > 0)
        count += ", " + grouped(entry.left) + " not undone";
    return count;
}

std::string history_line(const HistoryEntry& entry)
{
    return history_time(entry.when) + "  " + entry.operation + "  " + history_files(entry) + "  " + entry.folder;
}

} // namespace nimbrel
