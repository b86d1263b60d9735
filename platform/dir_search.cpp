#include "dir_search.h"

#include "ascii.h"
#include "wildcard.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace nimbrel {

namespace {

// A name a rename process could take, whatever the pattern.
bool candidate_name(std::string_view name) { return !name.empty() && name[0] != '.' && !holds_line_break(name); }

// The entry's type with links followed: from the directory entry where it tells, from stat
// only for links and unknown types. DT_UNKNOWN for a dangling link.
unsigned char resolved_type(int dir_fd, const dirent* entry)
{
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
        return entry->d_type;
    struct stat st;
    if (fstatat(dir_fd, entry->d_name, &st, 0) != 0)
        return DT_UNKNOWN;
    return S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
}

EntryType listed_type(unsigned char type)
{
    switch (type) {
    case DT_REG: return EntryType::Regular;
    case DT_LNK: return EntryType::Link;
    case DT_DIR: return EntryType::Directory;
    case DT_UNKNOWN: return EntryType::Unknown;
    default: return EntryType::Other;
    }
}

// The walk of list_directory, each file handed on with its entry.
std::size_t walk_directory(const std::string& directory, std::string_view pattern,
                           const std::function<void(std::string_view name, const ListedEntry& entry)>& take_file,
                           const std::function<void(std::string_view name)>& take_subdirectory)
{
    std::size_t left_out = 0;
    DIR* dir = opendir(directory.c_str());
    if (!dir)
        return left_out;
    const int dir_fd = dirfd(dir);
    const bool files = take_file && !pattern.empty();
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.')
            continue;
        const std::string_view view(name, std::strlen(name));
        const bool taken_if_file = files && pattern_takes(pattern, view);
        const bool left_out_if_file =
            files && !taken_if_file && holds_line_break(view) && wildcard_match(pattern, view);
        if (!taken_if_file && !left_out_if_file && !take_subdirectory)
            continue;
        const unsigned char type = resolved_type(dir_fd, entry);
        if (type == DT_REG && taken_if_file)
            take_file(view, ListedEntry{{}, true, static_cast<std::uint64_t>(entry->d_ino), listed_type(entry->d_type)});
        else if (type == DT_REG && left_out_if_file)
            ++left_out;
        else if (type == DT_DIR && take_subdirectory)
            take_subdirectory(view);
    }
    closedir(dir);
    return left_out;
}

} // namespace

bool pattern_takes(std::string_view pattern, std::string_view name)
{
    return candidate_name(name) && wildcard_match(pattern, name);
}

std::size_t list_directory(const std::string& directory, std::string_view pattern,
                           const std::function<void(std::string_view name)>& take_file,
                           const std::function<void(std::string_view name)>& take_subdirectory)
{
    if (!take_file)
        return walk_directory(directory, pattern, {}, take_subdirectory);
    return walk_directory(
        directory, pattern, [&take_file](std::string_view name, const ListedEntry&) { take_file(name); },
        take_subdirectory);
}

void list_entries(const std::string& directory, const std::function<void(std::string_view name, bool file)>& take)
{
    const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    list_entries_at(fd, [&take](const ListedEntry& entry) { take(entry.name, entry.file); });
    close(fd);
}

void list_entries_at(int directory, const std::function<void(const ListedEntry& entry)>& take)
{
    // A handle of its own: closedir closes it, and the reading starts at the beginning.
    const int own = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own < 0)
        return;
    DIR* dir = fdopendir(own);
    if (!dir) {
        close(own);
        return;
    }
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        ListedEntry listed;
        listed.name = std::string_view(name, std::strlen(name));
        listed.file = candidate_name(listed.name) && resolved_type(own, entry) == DT_REG;
        listed.inode = entry->d_ino;
        listed.type = listed_type(entry->d_type);
        take(listed);
    }
    closedir(dir);
}

std::size_t search_directory(std::string_view pattern, const std::function<void(std::string_view name)>& take,
                             const std::string& directory)
{
    if (pattern.empty())
        return 0;
    return list_directory(directory, pattern, take, {});
}

std::size_t search_directory_entries(std::string_view pattern,
                                     const std::function<void(std::string_view name, const ListedEntry& entry)>& take,
                                     const std::string& directory)
{
    if (pattern.empty())
        return 0;
    return walk_directory(directory, pattern, take, {});
}

namespace {

// About two hundred entries: a run at full speed renames them within a few milliseconds of
// reading them, and the reading costs little beside the renames (the volume parses its
// directory block again at each call once the renames have changed it: smaller chunks cost
// more).
constexpr std::size_t kChunkBytes = 8192;
// Names not found in a row before the reading is taken to be in another order.
constexpr int kMissesInARow = 16;

std::chrono::nanoseconds coarse_now()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// What getdents64 fills in.
struct RawEntry {
    std::uint64_t d_ino;
    std::int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];
};

} // namespace

void read_entries(int directory, const std::function<void(std::string_view name, const ListedEntry& entry)>& take)
{
    const int fd = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    std::vector<char> bytes(1 << 16);
    for (;;) {
        const long got = syscall(SYS_getdents64, fd, bytes.data(), bytes.size());
        if (got <= 0)
            break;
        for (long at = 0; at < got;) {
            const auto* raw = reinterpret_cast<const RawEntry*>(bytes.data() + at);
            const std::string_view name(raw->d_name);
            if (name != "." && name != "..")
                take(name, ListedEntry{{}, false, raw->d_ino, listed_type(raw->d_type)});
            at += raw->d_reclen;
        }
    }
    close(fd);
}

ListingAhead::ListingAhead(int directory, std::chrono::nanoseconds max_age, bool inode_numbers_last)
    : max_age_(max_age), usable_(true)
{
    fd_ = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    usable_ = fd_ >= 0;
    inode_numbers_last_ = inode_numbers_last;
    for (Chunk& chunk : chunks_)
        chunk.bytes.resize(kChunkBytes);
    cursor_chunk_ = 1;  // the newer chunk, empty until the first reading
}

ListingAhead::~ListingAhead()
{
    if (fd_ >= 0)
        close(fd_);
}

bool ListingAhead::read_chunk()
{
    Chunk& chunk = chunks_[older_];
    const long got = syscall(SYS_getdents64, fd_, chunk.bytes.data(), chunk.bytes.size());
    if (got <= 0) {
        usable_ = got == 0 && usable_;  // the end: names found so far still count
        return false;
    }
    chunk.entries.clear();
    chunk.read_at = coarse_now();
    for (long at = 0; at < got;) {
        const auto* raw = reinterpret_cast<const RawEntry*>(chunk.bytes.data() + at);
        const std::string_view name(raw->d_name);
        if (name != "." && name != "..")
            chunk.entries.push_back({name, ListedEntry{{}, false, raw->d_ino, listed_type(raw->d_type)}});
        at += raw->d_reclen;
    }
    // The chunk read last is the newer one; a search that had not left the dropped chunk
    // goes on at the start of the one before the new.
    if (cursor_chunk_ == older_) {
        cursor_chunk_ = 1 - older_;
        cursor_entry_ = 0;
    }
    older_ = 1 - older_;
    return true;
}

const ListingAhead::Entry* ListingAhead::seek(std::string_view name)
{
    for (int chunk = cursor_chunk_;; chunk = 1 - older_) {
        const std::vector<Entry>& entries = chunks_[chunk].entries;
        for (std::size_t i = chunk == cursor_chunk_ ? cursor_entry_ : 0; i < entries.size(); ++i) {
            if (entries[i].name == name) {
                cursor_chunk_ = chunk;
                cursor_entry_ = i + 1;
                return &entries[i];
            }
        }
        if (chunk != older_)
            return nullptr;  // the newer chunk searched too
    }
}

std::optional<ListedEntry> ListingAhead::find(std::string_view name)
{
    if (!usable_)
        return std::nullopt;
    const Entry* entry = seek(name);
    int chunk = cursor_chunk_;
    if (!entry && read_chunk()) {
        entry = seek(name);
        chunk = cursor_chunk_;
    }
    if (!entry) {
        if (++misses_ >= kMissesInARow)
            usable_ = false;
        return std::nullopt;
    }
    misses_ = 0;
    if (coarse_now() - chunks_[chunk].read_at > max_age_)
        return std::nullopt;
    if (entry->listed.type == EntryType::Unknown && !inode_numbers_last_)
        return std::nullopt;
    return entry->listed;
}

} // namespace nimbrel
