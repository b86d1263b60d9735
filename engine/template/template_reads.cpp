#include "engine/template/template_reads.h"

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
constexpr unsigned kMaxThreads = 8;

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

// Reads the values of one file that `kept` does not hold, and keeps them there.
void read_one(const std::string& path, const std::string& name, unsigned needs, FileValues& values,
              KeptValues* kept)
{
    struct stat info {};
    const bool known = (kept || (needs & kNeedsModified)) && ::stat(path.c_str(), &info) == 0;
    // Taken before the read: a file that changes while it is read is read again next time.
    const FileIdentity identity = known ? identity_of(info) : FileIdentity();
    if ((needs & kNeedsModified) && known) {
        const time_t when = info.st_mtime;
        localtime_r(&when, &values.modified);
    }
    if (needs & kNeedsPhotoDate)
        values.taken = read_photo_date(path);
    if (needs & kNeedsAudioTags)
        values.tags = read_audio_tags(path);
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

TemplateReads read_template_values(const std::string& directory, const std::vector<std::string>& names,
                                   unsigned needs, Progress* progress, unsigned threads, KeptValues* kept)
{
    TemplateReads reads;
    reads.files.resize(names.size());
    const std::size_t total = names.size();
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

    if (threads == 0)
        threads = std::max(1u, std::min(kMaxThreads, std::thread::hardware_concurrency()));
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, (to_read_count + kFilesPerThread - 1) / kFilesPerThread));
    if (threads <= 1) {
        for (std::size_t k = 0; k < to_read_count; ++k) {
            if (progress && !progress->keep_going(found + k, total)) {
                reads.stopped = true;
                return reads;
            }
            const std::size_t i = to_read[k];
            read_one(prefix + names[i], names[i], needs, reads.files[i], kept);
        }
        return reads;
    }

    if (progress && !progress->keep_going(found, total)) {
        reads.stopped = true;
        return reads;
    }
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
                if (k >= to_read_count || stop.load())
                    break;
                const std::size_t i = to_read[k];
                read_one(prefix + names[i], names[i], needs, reads.files[i], kept);
                const std::size_t now = done.fetch_add(1) + 1;
                // A word per few files: a wake-up per file would cost more than a kept value.
                if (now % 8 == 0 || now == to_read_count) {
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
        if (progress && now != told) {
            told = now;
            if (!progress->keep_going(found + now, total)) {
                stop = true;
                reads.stopped = true;
                break;
            }
        }
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, std::chrono::milliseconds(50), [&] { return done.load() != told; });
    }
    for (std::thread& worker : workers)
        worker.join();
    if (!reads.stopped && progress)
        progress->keep_going(total, total);
    return reads;
}

TemplateValues template_values(const TemplateReads& reads, const std::vector<std::string>& names, std::size_t index,
                               long long number, const std::tm& today)
{
    TemplateValues values;
    values.name = names[index];
    values.number = number;
    values.today = today;
    const FileValues& file = reads.files[index];
    values.modified = file.modified;
    values.taken = &file.taken;
    values.tags = &file.tags;
    return values;
}

} // namespace nimbrel
