#pragma once
// What a rename process would do, foreseen without renaming: the same names in the same
// order, the same rules, the fields read as the run reads them, against a model of the
// directory in which names are taken and freed as the run would meet them.
#include "controls.h"
#include "fields.h"
#include "name_table.h"

#include "platform/file_system.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

class KeptValues;

enum class PlanOutcome {
    Renamed,      // would be renamed (to the same name when nothing changes)
    NameTaken,    // the new name is taken when the run reaches it
    RefusedName,  // no file can have the new name (empty, "." or "..", a '/', a line break),
                  // or the volume refuses it
    NameTooLong,  // longer than the volume allows
    RuleFailed,   // the rule makes no new name (no new_name then)
    NotReached,   // the run would end before this name
};

// The text of a plan's entries, kept in blocks that never move: the entries' views stay
// valid however much is added, and a plan of 100 000 names costs a few allocations, not
// 100 000.
class PlanText {
public:
    PlanText() = default;
    PlanText(const PlanText&) = delete;
    PlanText& operator=(const PlanText&) = delete;

    // A lasting copy of `text`.
    std::string_view keep(std::string_view text);

private:
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t used_ = 0;  // of the last block
    std::size_t room_ = 0;  // in the last block
};

// A file of a cycle (the Template page) is renamed in two steps: aside to a free temporary
// name, and back from there to its new name once the cycle has moved on.
enum class TemporaryStep : unsigned char { None, Aside, Back };

// The entries' texts are views into the plan's text (or into texts that live as long as
// the program).
struct PlanEntry {
    std::string_view old_name;
    std::string_view new_name;  // empty where the rule makes none
    PlanOutcome outcome = PlanOutcome::Renamed;
    std::string_view reason;  // why it would fail; empty when renamed
    // Where a renamed file's new name came from, and the way it takes (the Template page).
    std::string_view note;
    TemporaryStep through = TemporaryStep::None;

    bool renamed() const { return outcome == PlanOutcome::Renamed; }
    bool unchanged() const { return renamed() && new_name == old_name; }
    // A rename of its own, not a file of its own.
    bool steps_aside() const { return through == TemporaryStep::Aside && renamed(); }
};

struct RenamePlan {
    std::vector<PlanEntry> entries;  // every listed name, in the order the run takes them
    // The run would stop at once or part way, with this box (empty when it runs through).
    std::string stop;
    std::size_t renamed = 0;  // unchanged names included
    std::size_t failed = 0;   // every entry that is not renamed
    std::size_t left_out = 0;  // files the pattern matched that hold a line break in their name
    // Entries of a file stepping aside to a temporary name (PlanEntry::steps_aside).
    std::size_t steps_aside = 0;
    // Holds what the entries show; shared by the copies of the plan.
    std::shared_ptr<PlanText> text = std::make_shared<PlanText>();
};

// A directory read once, for any number of plans of any page, pattern and fields: every
// entry in the order the system lists them, which of them a rename process can take, and
// what the volume allows. Plans made from it hold as long as the directory is unchanged.
class PlanDirectory {
public:
    // Reads `directory` (a directory that cannot be read has no entries).
    explicit PlanDirectory(std::string directory);
    PlanDirectory(const PlanDirectory&) = delete;
    PlanDirectory& operator=(const PlanDirectory&) = delete;

    const std::string& path() const { return path_; }
    std::size_t name_max() const { return volume_.name_max; }
    const FileSystem& volume() const { return volume_; }
    bool ignores_case() const { return ignores_case_; }
    std::size_t size() const { return entries_.size(); }
    std::string_view name(std::size_t entry) const
    {
        return {bytes_.data() + entries_[entry].start, entries_[entry].size};
    }
    // The names a rename process with `pattern` takes, as entries, in the order it takes
    // them.
    std::vector<std::uint32_t> taken_entries(std::string_view pattern, NameOrder order) const;
    // The files `pattern` matches that no rename process can take: a line break in the name.
    std::size_t left_out(std::string_view pattern) const;

private:
    friend class PlanModel;  // takes and frees names in the directory as a run would

    struct Entry {
        std::size_t start;
        std::uint32_t size;
        std::uint32_t key;
        bool file;
    };
    bool detect_ignored_case(const NameTable& names) const;

    std::string path_;
    std::string bytes_;  // the names back to back
    std::vector<Entry> entries_;
    std::vector<std::uint32_t> unlistable_;  // files with a line break in the name
    // The key under which a name meets the names of the directory: its bytes, or its
    // folded form on a volume that ignores letter case (FAT, exFAT).
    NameTable keys_;
    std::vector<int> key_counts_;  // entries under each key
    FileSystem volume_;
    bool ignores_case_ = false;
    mutable std::once_flag sorted_once_;
    mutable std::vector<std::uint32_t> sorted_files_;
};

// Foresees the rename process that "Go !" of `operation` would start in `directory` with
// the fields as `controls` holds them. Renames nothing and writes no file. With `kept`, the
// values a template reads from files are taken from it where the files are unchanged, and
// kept there for the next plan.
RenamePlan plan_rename(Operation operation, const Controls& controls, const PlanDirectory& directory,
                       KeptValues* kept = nullptr);
RenamePlan plan_rename(Operation operation, const Controls& controls, const std::string& directory);

// One file of a plan: the entry of its first step, whose old name is the file's name now,
// and that of its last, with its new name, outcome and note. The same entry but for a file
// that goes through a temporary name.
struct PlanFile {
    std::size_t first;
    std::size_t last;
};
// Every file of `plan` once, in the order of their first steps.
std::vector<PlanFile> plan_files(const RenamePlan& plan);

// "1 204 to rename, 3 will fail", with the unchanged names and those not reached where
// there are any, and the files left out for a line break in their name.
std::string plan_summary(const RenamePlan& plan);

} // namespace nimbrel
