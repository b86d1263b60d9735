/*
 * Reads a directory once and holds every entry's relative path, packed end to end in one byte
 * buffer with an Entry recording each one's offset, length, inode and kind. The read goes down
 * into folders to a given depth, or only into the folders of picked files. It also records each
 * folder's name limits and whether the volume ignores letter case. The const lookups that follow
 * build their case keys and sorted file list on first use, under std::call_once, so concurrent
 * first callers build each of them only once.
 */
#include "directory_snapshot.h"

#include "platform/ascii.h"
#include "platform/beneath.h"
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
    // Only ASCII letters change: 'a' (97) minus 32 gives 'A' (65), and bytes of UTF-8 sequences
    // pass through. For example, "IMG_1.jpg" becomes "img_1.JPG".
    std::string other(name);
    for (char& c : other)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return other;
}

} // namespace

PatternReach pattern_reach(std::string_view pattern)
{
    PatternReach reach;
    reach.leaf = pattern;
    if (pattern.substr(0, 3) == "**/") {
        reach.any = true;
        reach.leaf = pattern.substr(3);
        return reach;
    }
    while (reach.leaf.substr(0, 2) == "*/") {
        ++reach.depth;
        reach.leaf.remove_prefix(2);
    }
    return reach;
}

// When the directory cannot be opened (or is not a directory), the snapshot stays empty, with no
// entries and default limits.
DirectorySnapshot::DirectorySnapshot(std::string directory, int depth, std::shared_ptr<const PickedFiles> picked)
    : path_(std::move(directory)), depth_(depth), picked_(std::move(picked))
{
    const int handle = open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return;
    read(handle);
    close(handle);
}

// Reads through the caller's handle and leaves it open, so the caller keeps ownership of it.
DirectorySnapshot::DirectorySnapshot(int handle, std::string path, int depth,
                                     std::shared_ptr<const PickedFiles> picked)
    : path_(std::move(path)), depth_(depth), picked_(std::move(picked))
{
    read(handle);
}

// levels_left counts the folder levels still to enter: 0 reads only this folder, and a negative
// value never reaches 0, so it goes down without limit. With depth 1, the top folder is read with
// 1 and each subfolder with 0, so their own folders are not entered.
void DirectorySnapshot::read_folder(int handle, const std::string& prefix, int levels_left)
{
    std::vector<std::string> below;
    list_entries_at(handle, [&](const ListedEntry& listed) {
        // An entry the listing does not mark as a file, whose name holds a line break but which
        // stat (following links) finds to be a regular file, is recorded by the index it is about
        // to get. left_out counts these.
        if (!listed.file && listed.name[0] != '.' && holds_line_break(listed.name)) {
            struct stat st;
            if (fstatat(handle, std::string(listed.name).c_str(), &st, 0) == 0 && S_ISREG(st.st_mode))
                unlistable_.push_back(static_cast<std::uint32_t>(entries_.size()));
        }
        // The name is stored with its folder prefix, for example "sub/x.jpg", and its key stays
        // kNone until make_keys fills it.
        entries_.push_back({bytes_.size(), static_cast<std::uint32_t>(prefix.size() + listed.name.size()),
                            NameTable::kNone, listed.inode, listed.file, listed.type == EntryType::Link});
        bytes_ += prefix;
        bytes_ += listed.name;
        // A folder below, never a link to one; a hidden folder and one whose name no
        // working file can carry are not gone into.
        if (levels_left != 0 && !listed.file && listed.name[0] != '.' && !holds_line_break(listed.name)) {
            // When the listing gives no type, it is found without following links, so a link to a
            // folder counts as Other and is never entered.
            EntryType type = listed.type;
            struct stat st;
            if (type == EntryType::Unknown && fstatat(handle, std::string(listed.name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
                type = S_ISDIR(st.st_mode) ? EntryType::Directory : EntryType::Other;
            if (type == EntryType::Directory)
                below.emplace_back(listed.name);
        }
    });
    // Subfolders are opened only after the listing is done. O_NOFOLLOW refuses a folder swapped
    // for a link in between. A folder that fails to open keeps its listed entry but gets no limits
    // of its own.
    for (const std::string& name : below) {
        const int folder = openat(handle, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder < 0)
            continue;
        folders_.push_back(prefix + name);
        folder_limits_.push_back(name_limits_of(folder));
        read_folder(folder, prefix + name + "/", levels_left < 0 ? levels_left : levels_left - 1);
        close(folder);
    }
}

// Walks from the path's nearest folder outward and returns the first folder the read opened. A
// path in no such folder gets the directory's own limits.
const NameLimits& DirectorySnapshot::limits_of(std::string_view path) const
{
    for (std::string_view folder = folder_part(path); !folder.empty(); folder = folder_part(folder)) {
        const auto found = std::find(folders_.begin(), folders_.end(), folder);
        if (found != folders_.end())
            return folder_limits_[static_cast<std::size_t>(found - folders_.begin())];
    }
    return limits_;
}

// A picked folder that is empty means the directory itself, read without going down. Any other
// picked folder is opened beneath the handle and read one level deep, with its limits stored at
// the same position in folder_limits_ as its path in folders_.
void DirectorySnapshot::read(int handle)
{
    if (picked_) {
        // Each folder of a picked file, never through a link; one that cannot be reached has
        // no entries, so its files are not taken.
        for (const std::string& folder : picked_->folders()) {
            if (folder.empty()) {
                read_folder(handle, std::string(), 0);
                continue;
            }
            FolderBeneath opened;
            if (!opened.open(handle, folder))
                continue;
            folders_.push_back(folder);
            folder_limits_.push_back(name_limits_of(opened.fd()));
            read_folder(opened.fd(), folder + "/", 0);
        }
        find_picked();
    } else {
        read_folder(handle, std::string(), depth_);
    }
    limits_ = name_limits_of(handle);
    // A name of the directory in other letter case reaches an entry without being one of
    // its own: the volume ignores letter case (it could not hold both).
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (name(i).find('/') != std::string_view::npos)
            continue;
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

void DirectorySnapshot::find_picked()
{
    // picked_found_ runs parallel to the picked paths. A path no file entry matched stays false,
    // and picked_missing reports it.
    picked_found_.assign(picked_->paths.size(), false);
    for (Entry& entry : entries_) {
        if (!entry.file)
            continue;
        const std::size_t position = picked_->position({bytes_.data() + entry.start, entry.size});
        if (position != PickedFiles::kNotPicked) {
            entry.picked = true;
            picked_found_[position] = true;
        }
    }
}

std::vector<std::string> DirectorySnapshot::picked_missing() const
{
    std::vector<std::string> missing;
    for (std::size_t i = 0; i < picked_found_.size(); ++i)
        if (!picked_found_[i])
            missing.push_back(picked_->paths[i]);
    return missing;
}

std::string DirectorySnapshot::key_of(std::string_view name) const
{
    // On a volume that ignores case, names are compared by their ASCII-folded form, the same form
    // make_keys stores.
    return limits_.ignores_case ? ascii_folded(name) : std::string(name);
}

void DirectorySnapshot::make_keys() const
{
    // Built once, for all entries. key_counts_ is indexed by key, so each newly added key gets a
    // zero count pushed here before being counted. On a case-ignoring volume, "A.jpg" and "a.JPG"
    // share one key with a count of 2.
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

// With no pattern and no picked files, nothing is taken. With picked files, only the entries that
// find_picked marked are taken, whatever the pattern.
std::vector<std::uint32_t> DirectorySnapshot::taken_entries(std::string_view pattern, NameOrder order) const
{
    std::vector<std::uint32_t> taken;
    if (pattern.empty() && !picked_)
        return taken;
    // Across folders the file's own name matches the pattern's last part, at the depth it asks.
    const PatternReach reach = pattern_reach(pattern);
    const bool across = depth_ != 0 && reach.across_folders();
    const auto take = [&](std::uint32_t entry) {
        if (!entries_[entry].file)
            return;
        const std::string_view path = name(entry);
        if (picked_) {
            if (entries_[entry].picked)
                taken.push_back(entry);
            return;
        }
        if (!across) {
            if (pattern_takes(pattern, path))
                taken.push_back(entry);
            return;
        }
        const int depth = static_cast<int>(std::count(path.begin(), path.end(), '/'));
        if ((reach.any || depth == reach.depth) && pattern_takes(reach.leaf, last_part(path)))
            taken.push_back(entry);
    };
    // Listed keeps reading order. Any other order uses the files sorted once as Sorted and kept
    // for later calls, each call then filtering that list.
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
    // Counts the entries recorded as unlistable that the pattern would match. Across folders only
    // the file's own name is matched, without checking depth; with picked files it always counts
    // none.
    if (pattern.empty() || picked_)
        return 0;
    const PatternReach reach = pattern_reach(pattern);
    const bool across = depth_ != 0 && reach.across_folders();
    return static_cast<std::size_t>(std::count_if(unlistable_.begin(), unlistable_.end(), [&](std::uint32_t entry) {
        return across ? wildcard_match(reach.leaf, last_part(name(entry))) : wildcard_match(pattern, name(entry));
    }));
}

} // namespace nimbrel
