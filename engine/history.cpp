#include "history.h"

#include "messages.h"

#include "platform/file_ops.h"
#include "platform/user_folders.h"
#include "platform/whole_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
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

// A new file in a folder of the history's that no reader looks into yet, synced.
Status write_synced(const std::string& path, std::string_view bytes)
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
    if (status && fsync(fd) != 0)
        status = Status::from_errno();
    if (::close(fd) != 0 && status)
        status = Status::from_errno();
    return status;
}

enum class Write { New, Replace };

// A copy of the working file at `from` in `to`, synced: a new file in a folder being written,
// or one replaced atomically in an entry. A missing file gives none, and so does a companion
// of the undo file that is no regular file (the undo passes over it as well).
enum class Need { UndoFile, Companion };
Status copy_if_there(const std::string& from, const std::string& to, Write write, Need need = Need::Companion)
{
    std::string bytes;
    if (const Status read = read_file_bytes(from, bytes); !read)
        return read.error == ENOENT || need == Need::Companion ? Status::success() : read;
    return write == Write::New ? write_synced(to, bytes) : save_file_atomically(to, bytes).status;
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
    Status status = copy_if_there(working.undo_file_path, copies.undo_file_path, Write::New, Need::UndoFile);
    if (status)
        status = copy_if_there(working.directory_record_path, copies.directory_record_path, Write::New);
    if (status)
        status = copy_if_there(working.identities_path, copies.identities_path, Write::New);
    if (status)
        status = copy_if_there(working.acdc_undo_file_path, copies.acdc_undo_file_path, Write::New);
    if (status && !regular_file_at(copies.undo_file_path))
        status = Status::failure(ENOENT, "the process left no undo file");
    if (status)
        status = write_synced(staging + kHistoryEntryFileName, entry_text(entry));
    if (status)
        status = sync_folder(staging);
    const unsigned long long next = entries.empty() ? 1 : std::strtoull(entries.back().c_str(), nullptr, 10) + 1;
    const std::string name = numbered(next);
    if (status && std::rename(staging.c_str(), (folder_ + name).c_str()) != 0)
        status = Status::from_errno();
    if (!status) {
        (void)remove_folder(staging);
        return status;
    }
    (void)sync_folder(folder_);
    entries.push_back(name);
    for (std::size_t i = 0; i + kHistoryLength < entries.size(); ++i) {
        HistoryEntry oldest;
        oldest.path = folder_ + entries[i] + "/";
        (void)remove(oldest);
    }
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
    Status status = copy_if_there(working.undo_file_path, copies.undo_file_path, Write::Replace, Need::UndoFile);
    if (status)
        status = copy_if_there(working.identities_path, copies.identities_path, Write::Replace);
    if (status)
        status = copy_if_there(working.acdc_undo_file_path, copies.acdc_undo_file_path, Write::Replace);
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
    return copy_if_there(working.acdc_undo_file_path, copies.acdc_undo_file_path, Write::Replace);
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
