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
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace nimbrel {

// A date taken in 8 bytes: the wall time's seconds (counted as if it were UTC) and, where
// the file gave one, its offset from UTC in minutes.
class PackedDate {
public:
    PackedDate() = default;
    explicit PackedDate(const std::tm& date);
    // The wall time, tm_wday and tm_yday filled in; with its offset as PhotoDate has it.
    std::tm unpacked() const;
    // The wall time `seconds` later (earlier for a negative count), the offset kept.
    PackedDate shifted(long long seconds) const;
    bool operator==(const PackedDate& other) const { return bits_ == other.bits_; }
    // The wall time as seconds counted as if it were UTC: what orders dates as they read.
    std::int64_t wall_seconds() const { return bits_ >> kOffsetBits; }

private:
    static constexpr int kOffsetBits = 12;
    static constexpr long kNoOffset = 0;
    static constexpr long kOffsetBias = 2048;  // minutes
    std::int64_t bits_ = 0;
};

// What a file holds beyond its date taken, only where the template asks for it or a read
// failed: most runs (photos by date) keep none of it.
struct MoreValues {
    std::string taken_reason;  // why there is no date taken
    AudioTags tags;
    MediaValues media;  // the camera's, the picture's and the position's values; not its date
    std::string sha256, xxh64, hash_reason;
};

// What one file holds, as far as the template asked for it: 32 bytes for a photo by date.
struct FileValues {
    PackedDate taken;           // when taken_read is Value
    std::int64_t modified = 0;  // seconds since the epoch
    std::int64_t size = -1;     // bytes; negative: not read
    std::unique_ptr<MoreValues> more;
    MediaRead taken_read = MediaRead::None;
    std::uint8_t taken_source = 0;  // kDateSources

    FileValues() = default;
    FileValues(const FileValues& other) { *this = other; }
    FileValues& operator=(const FileValues& other);
    FileValues(FileValues&&) = default;
    FileValues& operator=(FileValues&&) = default;

    // The date taken as the template reads it.
    PhotoDate date() const;
    // The part beside the date, made where there is none yet.
    MoreValues& more_values();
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
    // One per name where a read noted the file as it read it (a photo's read, in a rename
    // process: without `kept`); unknown for the others. Empty where no read did.
    std::vector<ContentStamp> stamps;
    bool stopped = false;           // Progress said stop; `files` is then incomplete
};

// Whether the read of `needs` notes file `name` as it reads it (TemplateReads::stamps): a
// photo read for its date or its other values does, and a read of any file's modification
// time or size.
bool read_notes_file(unsigned needs, std::string_view name);

// What render reads of one file, made from its FileValues.
struct FileView {
    PhotoDate taken;
    std::tm modified{};
    TemplateValues values;
};

// Reads what `needs` (TemplateNeed bits) names for each of `names` in `directory`, with up
// to `threads` workers (0: one per processor, at most 8); with `kept`, takes the values of
// unchanged files from it and keeps those it reads there.
TemplateReads read_template_values(const std::string& directory, const std::vector<std::string>& names,
                                   unsigned needs, Progress* progress = nullptr, unsigned threads = 0,
                                   KeptValues* kept = nullptr);

// The values of file `index` for the template, in `view`; `names[index]` and `reads` must
// outlive them. `shift`: seconds added to the date taken (a camera clock's correction), and
// `corrected`, the note's words for it.
const TemplateValues& template_values(const TemplateReads& reads, const std::vector<std::string>& names,
                                      std::size_t index, long long number, const std::tm& today, FileView& view,
                                      long long shift = 0, const char* corrected = nullptr);

} // namespace nimbrel
