#pragma once
// A directory read once, for the plans of any page, pattern and fields, and for the rename
// process that renames in it: every entry in the order the system lists them, which of them
// a rename process can take, their inode numbers, and what the volume allows. The preview
// keeps one until the directory's files change; a rename process makes one from the handle
// it renames through, writes its temp file from it and hands it to its planner.
#include "name_order.h"
#include "name_table.h"
#include "new_name_check.h"

#include "platform/picked_files.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

// How far below the directory a pattern reaches: `**/*.jpg` any depth (the directory's own
// files too), `*/*.jpg` one level of folders, `*/*/*.jpg` two; a pattern without such a
// start the directory alone. `leaf` is what the file's own name must match.
struct PatternReach {
    int depth = 0;     // folders between the directory and the file
    bool any = false;  // any depth
    std::string_view leaf;

    bool across_folders() const { return any || depth > 0; }
    // The folders a reading must go down to (-1: all).
    int read_depth() const { return any ? -1 : depth; }
};
PatternReach pattern_reach(std::string_view pattern);

class DirectorySnapshot {
public:
    // Reads `directory` (a directory that cannot be read has no entries); `depth` levels of
    // its folders below it too (-1: all), never through a symbolic link nor into a hidden
    // folder. Then an entry's name is its path relative to the directory.
    // With `picked` files, the folders that hold them alone, and a process takes those files.
    explicit DirectorySnapshot(std::string directory, int depth = 0,
                               std::shared_ptr<const PickedFiles> picked = nullptr);
    // Reads the open directory `handle` (which stays open), known to the user as `path`.
    DirectorySnapshot(int handle, std::string path, int depth = 0, std::shared_ptr<const PickedFiles> picked = nullptr);
    DirectorySnapshot(const DirectorySnapshot&) = delete;
    DirectorySnapshot& operator=(const DirectorySnapshot&) = delete;

    const std::string& path() const { return path_; }
    const NameLimits& limits() const { return limits_; }
    int depth() const { return depth_; }
    const std::shared_ptr<const PickedFiles>& picked() const { return picked_; }
    // The picked files that are no file a process can take here (gone, a folder ...), as
    // their paths.
    std::vector<std::string> picked_missing() const;
    // The limits of the folder that holds `path` (its nearest folder read; the directory's).
    const NameLimits& limits_of(std::string_view path) const;
    // The folders read below the directory, as paths relative to it.
    const std::vector<std::string>& folders() const { return folders_; }
    std::size_t size() const { return entries_.size(); }
    std::string_view name(std::size_t entry) const
    {
        return {bytes_.data() + entries_[entry].start, entries_[entry].size};
    }
    std::uint64_t inode(std::size_t entry) const { return entries_[entry].inode; }
    bool is_link(std::size_t entry) const { return entries_[entry].link; }

    // The names a rename process with `pattern` takes (the picked files, where there are),
    // as entries, in the order it takes them.
    std::vector<std::uint32_t> taken_entries(std::string_view pattern, NameOrder order) const;
    // The files `pattern` matches that no rename process can take: a line break in the name.
    std::size_t left_out(std::string_view pattern) const;

    // The volume takes names equal but for a-z/A-Z as one name (FAT, exFAT).
    bool ignores_case() const { return limits_.ignores_case; }
    // The key under which a name meets the names of the directory: its bytes, or its folded
    // form where the volume ignores letter case.
    std::string key_of(std::string_view name) const;
    // The directory's keys (NameTable ids), made at the first question that needs them (a
    // run of the four classic pages asks none); the entries under each key, and each
    // entry's key.
    const NameTable& keys() const;
    int entries_under(std::uint32_t key) const;
    std::uint32_t key_of_entry(std::size_t entry) const;

private:
    struct Entry {
        std::size_t start;
        std::uint32_t size;
        mutable std::uint32_t key;  // made with the keys
        std::uint64_t inode;
        bool file;
        bool link;
        bool picked = false;  // one of the picked files
    };
    void find_picked();
    void read(int handle);
    void read_folder(int handle, const std::string& prefix, int levels_left);
    void make_keys() const;

    std::string path_;
    std::string bytes_;  // the names back to back
    std::vector<Entry> entries_;
    std::vector<std::uint32_t> unlistable_;  // files with a line break in the name
    NameLimits limits_;
    int depth_ = 0;
    std::shared_ptr<const PickedFiles> picked_;
    std::vector<bool> picked_found_;  // by picked path
    std::vector<std::string> folders_;
    std::vector<NameLimits> folder_limits_;  // of each of folders_

    mutable std::once_flag keys_once_;
    mutable NameTable keys_;
    mutable std::vector<int> key_counts_;  // entries under each key
    mutable std::once_flag sorted_once_;
    mutable std::vector<std::uint32_t> sorted_files_;
};

} // namespace nimbrel
