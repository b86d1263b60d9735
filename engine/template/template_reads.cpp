/*
 * Reads the values a name template asks of each file (dates, size, media values, audio tags,
 * hashes) and turns one file's values into what a template is filled from. read_template_values
 * first looks each file up in KeptValues, which reuses values only while the file's identity is
 * unchanged, then reads the rest with read_one, on the calling thread or on workers. read_one
 * stats the file, reads media values, tags and hashes, notes a content stamp for a rename run, and
 * keeps the values for the next plan. The calling thread alone reports progress and can stop the
 * workers. PackedDate packs a date as seconds with a UTC offset in its low bits.
 */
#include "engine/template/template_reads.h"

#include "platform/beneath.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>

namespace nimbrel {

namespace {

// Fewer files than this are read on the calling thread: starting threads costs more.
constexpr std::size_t kFilesPerThread = 32;
// Caps the threads chosen when the caller passes none; a caller's own count is still lowered by
// the file count below, but not to this.
constexpr unsigned kMaxThreads = 8;

// The identity a kept value is checked against; times are in nanoseconds, so 5 s and 250 ns give
// 5000000250.
FileIdentity identity_of(const struct stat& info)
{
    FileIdentity identity;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    identity.size = info.st_size;
    identity.modified_ns = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    identity.changed_ns = static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    return identity;
}

// What `needs` asks of a photo or a video (MediaWant bits).
unsigned media_wants(unsigned needs)
{
    unsigned wants = 0;
    if (needs & kNeedsPhotoDate)
        wants |= kWantDate;
    if (needs & kNeedsCamera)
        wants |= kWantCamera;
    if (needs & kNeedsPixels)
        wants |= kWantPixels;
    if (needs & kNeedsPosition)
        wants |= kWantPosition;
    return wants;
}

// Compares pointers, not text: only a pointer taken from kDateSources finds its index; any other
// source, and entry 0, gives 0.
std::uint8_t source_index(const char* source)
{
    for (int i = 1; i < kDateSourceCount; ++i)
        if (source == kDateSources[i])
            return static_cast<std::uint8_t>(i);
    return 0;
}

// Reads the values of one file that `kept` does not hold, and keeps them there.
void read_one(const std::string& path, const std::string& name, unsigned needs, FileValues& values,
              KeptValues* kept, ContentStamp* stamp)
{
    struct stat info {};
    // A stat is needed to keep values (their identity) or to give the modification time or size;
    // when it fails, neither is set and nothing is kept, so the file is read again next time.
    const bool known = (kept || (needs & (kNeedsModified | kNeedsSize))) && ::stat(path.c_str(), &info) == 0;
    // Taken before the read: a file that changes while it is read is read again next time.
    const FileIdentity identity = known ? identity_of(info) : FileIdentity();
    if ((needs & kNeedsModified) && known)
        values.modified = info.st_mtime;
    if ((needs & kNeedsSize) && known)
        values.size = info.st_size;
    // The stat's stamp stands unless the media read reports the size and time of the file it
    // opened itself.
    if (stamp && known)
        *stamp = {static_cast<std::int64_t>(info.st_size), identity.modified_ns};
    const bool video = is_video_name(name);
    // A video's duration comes with its other values; a song's from its stream.
    unsigned wants = media_wants(needs);
    if ((needs & kNeedsDuration) && video)
        wants |= kWantDuration;
    if (wants) {
        MediaValues media = read_media_values(path, wants);
        if (stamp && media.file_size >= 0)
            *stamp = {media.file_size, media.modified_ns};
        values.taken_read = media.date.outcome;
        if (media.date.outcome == MediaRead::Value) {
            values.taken = PackedDate(media.date.taken);
            values.taken_source = source_index(media.date.source);
        } else if (media.date.outcome == MediaRead::Failed) {
            values.more_values().taken_reason = std::move(media.date.reason);
        }
        // Other media values are kept only when asked for; the date is cleared from the copy
        // because it is already stored packed in `values`.
        if (wants & ~kWantDate) {
            media.date = PhotoDate();
            values.more_values().media = std::move(media);
        }
    }
    // Tags are read for their own sake, or for the duration of a file that is not a video; the
    // duration is asked of the stream only when needed.
    if ((needs & kNeedsAudioTags) || ((needs & kNeedsDuration) && !video))
        values.more_values().tags = read_audio_tags(path, (needs & kNeedsDuration) ? kWantDuration : 0u);
    for (const auto& [need, kind] : {std::pair{kNeedsSha256, HashKind::Sha256}, std::pair{kNeedsXxh64, HashKind::Xxh64}}) {
        if (!(needs & need))
            continue;
        MoreValues& more = values.more_values();
        std::string hex = file_hash(path, kind, more.hash_reason);
        (kind == HashKind::Sha256 ? more.sha256 : more.xxh64) = std::move(hex);
    }
    // The identity was taken before the read, so a file changed during it will not match on the
    // next look-up.
    if (kept && known)
        kept->keep(name, identity, needs, values);
}

// Files told to the progress at once by the reads that are not worth a word each.
constexpr std::size_t kFilesPerWord = 64;

} // namespace

namespace {

// The reading stage, told to the progress for as long as the reads last.
class ReadingStage {
public:
    // Sets the reading stage on construction and restores Working on destruction, on every return
    // path, including a stopped read.
    explicit ReadingStage(Progress* progress) : progress_(progress)
    {
        if (progress_)
            progress_->stage(Stage::Reading);
    }
    ~ReadingStage()
    {
        if (progress_)
            progress_->stage(Stage::Working);
    }
    ReadingStage(const ReadingStage&) = delete;
    ReadingStage& operator=(const ReadingStage&) = delete;

private:
    Progress* progress_;
};

} // namespace

// A hit needs the same name, the same identity and kept needs that cover all asked: values kept
// for the date alone miss when the date and size are asked.
bool KeptValues::find(const std::string& name, const FileIdentity& identity, unsigned needs, FileValues& values) const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = kept_.find(name);
    if (found == kept_.end() || !(found->second.identity == identity) || (found->second.needs & needs) != needs)
        return false;
    values = found->second.values;
    return true;
}

void KeptValues::keep(const std::string& name, const FileIdentity& identity, unsigned needs, const FileValues& values)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    // Replaces any earlier entry whole, so the latest read's needs are the ones kept, even when
    // fewer than before.
    kept_[name] = {identity, needs, values};
}

void KeptValues::clear()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    kept_.clear();
}

std::size_t KeptValues::size() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return kept_.size();
}

bool read_notes_file(unsigned needs, std::string_view name)
{
    // True where the read stats the file or reads its photo values; the planner looks at the other
    // files itself before the read.
    return (media_wants(needs) != 0 && !is_video_name(name)) || (needs & (kNeedsModified | kNeedsSize));
}

TemplateReads read_template_values(const std::string& directory, const std::vector<std::string>& names,
                                   unsigned needs, Progress* progress, unsigned threads, KeptValues* kept)
{
    TemplateReads reads;
    reads.files.resize(names.size());
    const std::size_t total = names.size();
    // An empty directory keeps names relative to the working directory; "/a" becomes "/a/", and
    // "/a/" stays as it is.
    const std::string prefix = directory.empty() || directory.back() == '/' ? directory : directory + "/";
    if (needs == kNeedsNothing || total == 0)
        return reads;
    const ReadingStage reading(progress);

    // Files unchanged since their values were kept take them here, a look-up each: only the
    // others are read, on the threads.
    std::vector<std::size_t> to_read;
    to_read.reserve(kept ? 0 : total);
    if (kept) {
        // Looked at from the directory: a path walked for each of many files costs more
        // than the look-up of its values.
        const int folder = ::open(prefix.empty() ? "." : prefix.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        for (std::size_t i = 0; i < total; ++i) {
            // The stop is checked once every kFilesPerWord files: at 0, 64, 128 and so on.
            if (progress && i % kFilesPerWord == 0 && !progress->keep_going(i, total)) {
                reads.stopped = true;
                if (folder >= 0)
                    ::close(folder);
                return reads;
            }
            struct stat info {};
            if (folder >= 0 && ::fstatat(folder, names[i].c_str(), &info, 0) == 0 &&
                kept->find(names[i], identity_of(info), needs, reads.files[i]))
                continue;
            to_read.push_back(i);
        }
        if (folder >= 0)
            ::close(folder);
    } else {
        for (std::size_t i = 0; i < total; ++i)
            to_read.push_back(i);
    }
    const std::size_t found = total - to_read.size();
    const std::size_t to_read_count = to_read.size();
    // A rename process notes each photo as its read finds it, for its rename to check.
    if (!kept && (media_wants(needs) != 0 || (needs & (kNeedsModified | kNeedsSize))))
        reads.stamps.resize(total);
    const auto stamp_of = [&reads](std::size_t i) { return reads.stamps.empty() ? nullptr : &reads.stamps[i]; };

    if (threads == 0)
        threads = std::max(1u, std::min(kMaxThreads, std::thread::hardware_concurrency()));
    // With 0 threads asked and 8 cores, 100 files to read give min(8, ceil(100/32)) = 4 threads;
    // 20 files give 1 and are read on this thread, as are 0 files.
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, (to_read_count + kFilesPerThread - 1) / kFilesPerThread));
    if (threads <= 1) {
        for (std::size_t k = 0; k < to_read_count; ++k) {
            // Files found among the kept values count as done, so the bar starts at `found`.
            if (progress && !progress->keep_going(found + k, total)) {
                reads.stopped = true;
                return reads;
            }
            const std::size_t i = to_read[k];
            read_one(prefix + names[i], names[i], needs, reads.files[i], kept, stamp_of(i));
        }
        return reads;
    }

    if (progress && !progress->keep_going(found, total)) {
        reads.stopped = true;
        return reads;
    }
    // `next` hands each to_read slot to exactly one worker, and each writes only its own
    // reads.files and stamps entry, so these need no lock.
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::thread> workers;
    workers.reserve(threads);
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (;;) {
                const std::size_t k = next.fetch_add(1);
                // The stop is seen only after a worker takes its next index; a file already being
                // read is finished first.
                if (k >= to_read_count || stop.load())
                    break;
                const std::size_t i = to_read[k];
                read_one(prefix + names[i], names[i], needs, reads.files[i], kept, stamp_of(i));
                const std::size_t now = done.fetch_add(1) + 1;
                // A word per few files: a wake-up per file would cost more than a kept value.
                if (now % 64 == 0 || now == to_read_count) {
                    // Notifying under the mutex keeps the wake-up from falling between the
                    // waiter's check of `done` and its wait.
                    std::lock_guard<std::mutex> lock(mutex);
                    changed.notify_all();
                }
            }
        });
    }
    // The calling thread tells the progress (a window's progress lives on its thread).
    std::size_t told = 0;
    for (;;) {
        const std::size_t now = done.load();
        if (now >= to_read_count)
            break;
        // `told` follows the count with a progress or without one: the wait below returns at
        // once while they differ, and the calling thread must not spin beside the readers.
        if (now != told) {
            told = now;
            if (progress && !progress->keep_going(found + now, total)) {
                stop = true;
                reads.stopped = true;
                break;
            }
        }
        std::unique_lock<std::mutex> lock(mutex);
        // The 50 ms bound keeps the loop checking even if a wake-up is missed.
        changed.wait_for(lock, std::chrono::milliseconds(50), [&] { return done.load() != told; });
    }
    // Workers are joined even after a stop; the files nobody read keep empty values, and `stopped`
    // tells the caller not to use them.
    for (std::thread& worker : workers)
        worker.join();
    if (!reads.stopped && progress)
        progress->keep_going(total, total);
    return reads;
}

// The values are written into `view` and the returned reference points there, so they last only
// until the next call with the same view; `view.taken` holds the shifted date without changing the
// reads.
const TemplateValues& template_values(const TemplateReads& reads, const std::vector<std::string>& names,
                                      std::size_t index, long long number, const std::tm& today, FileView& view,
                                      long long shift, const char* corrected)
{
    const FileValues& file = reads.files[index];
    TemplateValues& values = view.values;
    values = TemplateValues();
    // Across folders a name is a path: the file's own name, and its folder's.
    values.name = last_part(names[index]);
    values.folder = last_part(folder_part(names[index]));
    values.number = number;
    values.today = today;
    const time_t modified = static_cast<time_t>(file.modified);
    localtime_r(&modified, &values.modified);
    view.taken = file.date();
    // A clock correction moves only a date actually read, and `corrected` marks the values as
    // corrected.
    if (shift != 0 && view.taken.outcome == MediaRead::Value) {
        view.taken.taken = file.taken.shifted(shift).unpacked();
        values.corrected = corrected;
    }
    values.taken = &view.taken;
    values.size = file.size;
    if (file.more) {
        values.tags = &file.more->tags;
        values.media = &file.more->media;
        values.sha256 = file.more->sha256;
        values.xxh64 = file.more->xxh64;
        values.hash_reason = file.more->hash_reason;
    } else {
        // Shared empty values keep the tag and media pointers non-null for files that read none.
        static const AudioTags no_tags;
        static const MediaValues no_values;
        values.tags = &no_tags;
        values.media = &no_values;
    }
    return values;
}

FileValues& FileValues::operator=(const FileValues& other)
{
    if (this == &other)
        return *this;
    taken = other.taken;
    modified = other.modified;
    size = other.size;
    // Copies the extra values in full, so the two FileValues never share them.
    more = other.more ? std::make_unique<MoreValues>(*other.more) : nullptr;
    taken_read = other.taken_read;
    taken_source = other.taken_source;
    return *this;
}

PhotoDate FileValues::date() const
{
    PhotoDate date;
    date.outcome = taken_read;
    if (taken_read == MediaRead::Value) {
        date.taken = taken.unpacked();
        date.source = kDateSources[taken_source];
    } else if (more) {
        date.reason = more->taken_reason;
    }
    return date;
}

MoreValues& FileValues::more_values()
{
    if (!more)
        more = std::make_unique<MoreValues>();
    return *more;
}

PackedDate::PackedDate(const std::tm& date)
{
    std::tm wall = date;
    const std::int64_t seconds = timegm(&wall);
    // The wall fields are packed as if they were UTC; the offset is kept apart in minutes plus
    // kOffsetBias, or as kNoOffset when tm_isdst is negative, meaning no offset is known.
    const long offset = date.tm_isdst >= 0 ? date.tm_gmtoff / 60 + kOffsetBias : kNoOffset;
    bits_ = static_cast<std::int64_t>(static_cast<std::uint64_t>(seconds) << kOffsetBits) | offset;
}

std::tm PackedDate::unpacked() const
{
    // Shifting right keeps the sign, so negative seconds come back.
    const time_t seconds = static_cast<time_t>(bits_ >> kOffsetBits);  // arithmetic: dates before 1970 too
    std::tm date{};
    gmtime_r(&seconds, &date);
    const long offset = static_cast<long>(bits_ & ((1 << kOffsetBits) - 1));
    if (offset == kNoOffset) {
        date.tm_isdst = -1;
        date.tm_gmtoff = 0;
        date.tm_zone = nullptr;
    } else
        set_utc_offset(date, (offset - kOffsetBias) * 60);
    return date;
}

PackedDate PackedDate::shifted(long long seconds) const
{
    PackedDate moved;
    // Adding seconds shifted up by kOffsetBits leaves the offset bits as they were: +3600 moves
    // the date one hour and keeps its offset.
    moved.bits_ = bits_ + static_cast<std::int64_t>(static_cast<std::uint64_t>(seconds) << kOffsetBits);
    return moved;
}

} // namespace nimbrel
