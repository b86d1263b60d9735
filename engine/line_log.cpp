#include "line_log.h"

#include "platform/text_stream.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbrel {

namespace {

constexpr std::size_t kFirstReserve = 1 << 16;
constexpr std::size_t kLargestStep = 1 << 24;

// The bytes of the file before its first zero byte: the lines a process wrote, without the
// room it reserved.
Status data_length(int fd, std::size_t& length)
{
    length = 0;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = pread(fd, buffer, sizeof buffer, static_cast<off_t>(length));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Status::from_errno();
        if (n == 0)
            return Status::success();
        const void* zero = std::memchr(buffer, '\0', static_cast<std::size_t>(n));
        if (zero) {
            length += static_cast<std::size_t>(static_cast<const char*>(zero) - buffer);
            return Status::success();
        }
        length += static_cast<std::size_t>(n);
    }
}

} // namespace

LineLog::~LineLog() { (void)close(false); }

Status LineLog::create(const std::string& path)
{
    (void)close(false);
    Status status;
    fd_ = open_empty_regular_file(path, O_RDWR, Links::Refuse, status);
    if (fd_ < 0)
        return status;
    length_ = last_ = reserved_ = 0;
    return Status::success();
}

Status LineLog::open_to_append(const std::string& path)
{
    (void)close(false);
    Status status;
    fd_ = open_regular_file(path, O_RDWR, Links::Refuse, status);
    if (fd_ < 0)
        return status;
    reserved_ = 0;
    if (Status measured = data_length(fd_, length_); !measured) {
        (void)close(false);
        return measured;
    }
    last_ = length_;
    return Status::success();
}

Status LineLog::append(std::initializer_list<std::string_view> lines)
{
    if (fd_ < 0)
        return Status::failure(EBADF);
    std::size_t size = 0;
    for (const std::string_view line : lines)
        size += line.size() + 2;
    if (size == 0)
        return Status::success();
    if (!written_through_ && length_ + size > reserved_) {
        if (Status grown = reserve(length_ + size); !grown)
            return grown;
    }
    const std::size_t before = length_;
    if (!map_) {
        std::string bytes;
        bytes.reserve(size);
        for (const std::string_view line : lines)
            bytes.append(line).append("\r\n");
        if (Status written = write_through(bytes); !written)
            return written;
        last_ = before;
        return Status::success();
    }
    // The first byte is stored last: until then a zero ends the data there, so a process
    // killed while it copies never leaves a cut entry for a reader.
    char* const start = map_ + length_;
    char* at = start + 1;
    const auto put = [&at](std::string_view bytes) {
        std::memcpy(at, bytes.data(), bytes.size());
        at += bytes.size();
    };
    const std::string_view lead = lines.begin()->empty() ? std::string_view("\r\n") : *lines.begin();
    put(lead.substr(1));
    if (!lines.begin()->empty())
        put("\r\n");
    for (auto line = lines.begin() + 1; line != lines.end(); ++line) {
        put(*line);
        put("\r\n");
    }
    std::atomic_signal_fence(std::memory_order_seq_cst);
    *start = lead.front();
    length_ += size;
    last_ = before;
    return Status::success();
}

// Reserves real blocks (a mapped page on a full disk would end the process) and maps them.
// A failure leaves the file and the mapping as they were; a volume that cannot reserve or
// map makes the file one written through from then on.
Status LineLog::reserve(std::size_t needed)
{
    std::size_t size = std::max(reserved_, kFirstReserve);
    while (size < needed)
        size += std::min(size, kLargestStep);
    if (fallocate(fd_, 0, static_cast<off_t>(reserved_), static_cast<off_t>(size - reserved_)) != 0) {
        const int error = errno;
        if (error != EOPNOTSUPP && error != ENOSYS)
            return Status::failure(error);
        return write_through_from_now();
    }
    if (map_) {
        void* grown = mremap(map_, reserved_, size, MREMAP_MAYMOVE);
        if (grown == MAP_FAILED)
            return Status::from_errno();  // the blocks beyond the mapping are cut at the close
        map_ = static_cast<char*>(grown);
    } else {
        void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
        if (mapped == MAP_FAILED) {
            const int error = errno;
            if (error == ENODEV || error == EACCES)
                return write_through_from_now();
            if (ftruncate(fd_, static_cast<off_t>(length_)) != 0) {
                // The reserved zeros stay; readers take them for the end.
            }
            return Status::failure(error);
        }
        map_ = static_cast<char*>(mapped);
    }
    reserved_ = size;
    return Status::success();
}

Status LineLog::write_through_from_now()
{
    if (map_)
        munmap(map_, reserved_);
    map_ = nullptr;
    reserved_ = 0;
    written_through_ = true;
    // Reserved room that is dropped holds zero bytes already: the data ends before it.
    return Status::success();
}

Status LineLog::write_through(std::string_view bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(length_ + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const Status failed = n < 0 ? Status::from_errno() : Status::failure(EIO);
            (void)zero_from(length_, length_ + done);  // a cut line ends the data, never a half entry
            return failed;
        }
        done += static_cast<std::size_t>(n);
    }
    length_ += bytes.size();
    return Status::success();
}

Status LineLog::take_back()
{
    if (fd_ < 0 || last_ >= length_)
        return Status::success();
    // Zero bytes end the data for every reader, and the next entry is written over them:
    // no file needs cutting, which some volumes (FAT through FUSE) refuse.
    if (Status zeroed = zero_from(last_, length_); !zeroed)
        return zeroed;
    length_ = last_;
    return Status::success();
}

Status LineLog::zero_from(std::size_t from, std::size_t to)
{
    if (map_) {
        if (from < to) {
            map_[from] = '\0';  // the data end here at once, before the rest is cleared
            std::atomic_signal_fence(std::memory_order_seq_cst);
            std::memset(map_ + from + 1, 0, to - from - 1);
        }
        return Status::success();
    }
    const std::string zeros(to - from, '\0');
    return pwrite(fd_, zeros.data(), zeros.size(), static_cast<off_t>(from)) == static_cast<ssize_t>(zeros.size())
               ? Status::success()
               : Status::from_errno();
}

Status LineLog::close(bool sync)
{
    if (fd_ < 0)
        return Status::success();
    Status status;
    if (map_) {
        munmap(map_, reserved_);
        map_ = nullptr;
    }
    // Cut to its lines. Where the volume refuses (fusefat), the zero bytes after them stay,
    // which every reader takes for the end.
    struct stat st;
    if (fstat(fd_, &st) == 0 && st.st_size != static_cast<off_t>(length_) &&
        ftruncate(fd_, static_cast<off_t>(length_)) != 0) {
    }
    if (sync && fsync(fd_) != 0 && errno != EINVAL && errno != ENOSYS)
        status = Status::from_errno();
    if (::close(fd_) != 0 && status.ok())
        status = Status::from_errno();
    fd_ = -1;
    reserved_ = length_ = last_ = 0;
    written_through_ = false;
    return status;
}

} // namespace nimbrel
