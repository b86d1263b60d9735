#include "directory_snapshot.h"

#include "platform/ascii.h"
#include "platform/dir_search.h"
#include "platform/wildcard.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbrel {

namespace {

// The name with a-z and A-Z swapped; the name itself when it has no such letter.
std::string swapped_case(std::string_view name)
{
    std::string other(name);
    for (char& c : other)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return other;
}

} // namespace

DirectorySnapshot::DirectorySnapshot(std::string directory) : path_(std::move(directory))
{
    const int handle = open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return;
    read(handle);
    close(handle);
}

DirectorySnapshot::DirectorySnapshot(int handle, std::string path) : path_(std::move(path)) { read(handle); }

void DirectorySnapshot::read(int handle)
{
    list_entries_at(handle, [this, handle](const ListedEntry& listed) {
        if (!listed.file && listed.name[0] != '.' && holds_line_break(listed.name)) {
            struct stat st;
            if (fstatat(handle, std::string(listed.name).c_str(), &st, 0) == 0 && S_ISREG(st.st_mode))
                unlistable_.push_back(static_cast<std::uint32_t>(entries_.size()));
        }
        entries_.push_back({bytes_.size(), static_cast<std::uint32_t>(listed.name.size()), NameTable::kNone,
                            listed.inode, listed.file, listed.type == EntryType::Link});
        bytes_ += listed.name;
    });
    limits_ = name_limits_of(handle);
    // A name of the directory in other letter case reaches an entry without being one of
    // its own: the volume ignores letter case (it could not hold both).
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const std::string other = swapped_case(name(i));
        if (other == name(i))
            continue;
        bool listed = false;
        for (std::size_t j = 0; j < entries_.size() && !listed; ++j)
            listed = name(j) == other;
        struct stat st;
        limits_.ignores_case = !listed && fstatat(handle, other.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        break;
    }
}

std::string DirectorySnapshot::key_of(std::string_view name) const
{
    return limits_.ignores_case ? ascii_folded(name) : std::string(name);
}

void DirectorySnapshot::make_keys() const
{
    std::call_once(keys_once_, [this] {
        keys_ = NameTable(entries_.size());
        key_counts_.reserve(entries_.size());
        for (const Entry& entry : entries_) {
            const std::string_view own(bytes_.data() + entry.start, entry.size);
            const auto [key, added] = limits_.ignores_case ? keys_.insert(ascii_folded(own)) : keys_.insert(own);
            if (added)
                key_counts_.push_back(0);
            entry.key = key;
            ++key_counts_[key];
        }
    });
}

const NameTable& DirectorySnapshot::keys() const
{
    make_keys();
    return keys_;
}

int DirectorySnapshot::entries_under(std::uint32_t key) const
{
    make_keys();
    return key_counts_[key];
}

std::uint32_t DirectorySnapshot::key_of_entry(std::size_t entry) const
{
    make_keys();
    return entries_[entry].key;
}

std::vector<std::uint32_t> DirectorySnapshot::taken_entries(std::string_view pattern, NameOrder order) const
{
    std::vector<std::uint32_t> taken;
    if (pattern.empty())
        return taken;
    const auto take = [&](std::uint32_t entry) {
        if (entries_[entry].file && pattern_takes(pattern, name(entry)))
            taken.push_back(entry);
    };
    if (order == NameOrder::Listed) {
        for (std::uint32_t entry = 0; entry < entries_.size(); ++entry)
            take(entry);
        return taken;
    }
    std::call_once(sorted_once_, [this] {
        for (std::uint32_t entry = 0; entry < entries_.size(); ++entry)
            if (entries_[entry].file)
                sorted_files_.push_back(entry);
        put_in_order(NameOrder::Sorted, sorted_files_, [this](std::uint32_t entry) { return name(entry); });
    });
    for (const std::uint32_t entry : sorted_files_)
        take(entry);
    return taken;
}

std::size_t DirectorySnapshot::left_out(std::string_view pattern) const
{
    if (pattern.empty())
        return 0;
    return static_cast<std::size_t>(std::count_if(unlistable_.begin(), unlistable_.end(),
                                                  [&](std::uint32_t entry) { return wildcard_match(pattern, name(entry)); }));
}

} // namespace nimbrel
