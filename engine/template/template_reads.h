#pragma once
// The values a template needs, read from every file of a run before the first rename:
// photo dates and audio tags on worker threads (reads are not serialised as renames
// are), the modification time with them. The caller's Progress is told from the calling
// thread how many files are read, and may stop the reading.
#include "engine/plan.h"
#include "engine/template/name_template.h"

#include "platform/media_values.h"
#include "platform/progress.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace nimbrel {

// What one file holds, as far as the template asked for it.
struct FileValues {
    PhotoDate taken;
    AudioTags tags;
    std::tm modified{};  // local time
};

// A file as it is now: the same file, unchanged, has the same identity.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0;  // the inode's change time: a write, a rename, a new link

    bool operator==(const FileIdentity& other) const
    {
        return device == other.device && inode == other.inode && size == other.size &&
               modified_ns == other.modified_ns && changed_ns == other.changed_ns;
    }
};

// Values read for earlier plans, kept for the next ones: a file's values come from here
// while the file under that name has the identity it had when they were read, and are read
// again otherwise. The preview keeps one, so that a key typed into the template field plans
// from the values already read; a rename process reads afresh. The reading threads share it.
class KeptValues : public PlanCache {
public:
    // The values `needs` (TemplateNeed bits) names of file `name`, when they were read from
    // the file as `identity` describes it.
    bool find(const std::string& name, const FileIdentity& identity, unsigned needs, FileValues& values) const;
    void keep(const std::string& name, const FileIdentity& identity, unsigned needs, const FileValues& values);
    void clear();
    std::size_t size() const;

private:
    struct Kept {
        FileIdentity identity;
        unsigned needs = 0;
        FileValues values;
    };
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Kept> kept_;
};

struct TemplateReads {
    std::vector<FileValues> files;  // one per name, in the names' order
    bool stopped = false;           // Progress said stop; `files` is then incomplete
};

// Reads what `needs` (TemplateNeed bits) names for each of `names` in `directory`, with up
// to `threads` workers (0: one per processor, at most 8); with `kept`, takes the values of
// unchanged files from it and keeps those it reads there.
TemplateReads read_template_values(const std::string& directory, const std::vector<std::string>& names,
                                   unsigned needs, Progress* progress = nullptr, unsigned threads = 0,
                                   KeptValues* kept = nullptr);

// The values of file `index` for the template; `names[index]` must outlive them.
TemplateValues template_values(const TemplateReads& reads, const std::vector<std::string>& names, std::size_t index,
                               long long number, const std::tm& today);

} // namespace nimbrel
