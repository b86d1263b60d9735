#include "undo_log.h"

#include "platform/text_stream.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace nimbrel {

namespace {

constexpr std::size_t kFirstReserve = 1 << 16;
constexpr std::size_t kLargestStep = 1 << 24;

std::string identity_line(const struct stat& st)
{
    return std::to_string(static_cast<unsigned long long>(st.st_dev)) + " " +
           std::to_string(static_cast<unsigned long long>(st.st_ino));
}

} // namespace

UndoLog::~UndoLog() { (void)close(); }

Status UndoLog::create(const std::string& path, const std::string& directory)
{
    (void)close();
    Status status;
    fd_ = open_empty_regular_file(path, O_RDWR, Links::Refuse, status);
    if (fd_ < 0)
        return status;
    length_ = last_ = reserved_ = 0;
    return append(directory, {}, false);
}

Status UndoLog::record(std::string_view old_name, std::string_view new_name)
{
    if (fd_ < 0)
        return Status::failure(EBADF);
    last_ = length_;
    if (written_through_) {
        // Such volumes (FAT through FUSE) spoil a file written anywhere but at its end: the
        // pair waits for its rename and is appended once the rename succeeded.
        pending_.assign(old_name).append("\r\n").append(new_name).append("\r\n");
        return Status::success();
    }
    return append(old_name, new_name, true);
}

Status UndoLog::confirm()
{
    if (pending_.empty())
        return Status::success();
    const Status written = write_through(pending_);
    pending_.clear();
    return written;
}

// One line, or two when `second` is given; each ended by CR LF.
Status UndoLog::append(std::string_view first, std::string_view second, bool pair)
{
    const std::size_t size = first.size() + 2 + (pair ? second.size() + 2 : 0);
    if (!written_through_ && length_ + size > reserved_) {
        if (Status grown = reserve(length_ + size); !grown)
            return grown;
    }
    if (!map_) {
        // The volume can neither reserve nor map: each line written as it comes.
        std::string bytes;
        bytes.reserve(size);
        bytes.append(first).append("\r\n");
        if (pair)
            bytes.append(second).append("\r\n");
        return write_through(bytes);
    }
    // The first byte is stored last: until then a zero ends the data there, so a process
    // killed while it copies never leaves a cut pair for the undo to read.
    const std::string_view line_end = "\r\n";
    const std::string_view lead_line = first.empty() ? line_end : first;
    char* const start = map_ + length_;
    char* at = start + 1;
    const auto put = [&at](std::string_view bytes) {
        std::memcpy(at, bytes.data(), bytes.size());
        at += bytes.size();
    };
    put(lead_line.substr(1));
    if (!first.empty())
        put(line_end);
    if (pair) {
        put(second);
        put(line_end);
    }
    std::atomic_signal_fence(std::memory_order_seq_cst);
    *start = lead_line.front();
    length_ += size;
    return Status::success();
}

// Reserves real blocks (a mapped page on a full disk would end the process) and maps them.
// A failure leaves the file and the mapping as they were; a volume that cannot reserve or
// map makes the file one written through from then on.
Status UndoLog::reserve(std::size_t needed)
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

Status UndoLog::write_through_from_now()
{
    if (map_)
        munmap(map_, reserved_);
    map_ = nullptr;
    reserved_ = 0;
    written_through_ = true;
    // Reserved room that is dropped holds zero bytes already: the data ends before it.
    return Status::success();
}

Status UndoLog::write_through(std::string_view bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(length_ + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const Status failed = n < 0 ? Status::from_errno() : Status::failure(EIO);
            (void)zero_from(length_, length_ + done);  // a cut line ends the data, never a half pair
            return failed;
        }
        done += static_cast<std::size_t>(n);
    }
    length_ += bytes.size();
    return Status::success();
}

Status UndoLog::take_back()
{
    pending_.clear();
    if (fd_ < 0 || last_ >= length_)
        return Status::success();
    // Zero bytes end the data for every reader, and the next pair is written over them:
    // no file needs cutting, which some volumes (FAT through FUSE) refuse.
    if (Status zeroed = zero_from(last_, length_); !zeroed)
        return zeroed;
    length_ = last_;
    return Status::success();
}

Status UndoLog::zero_from(std::size_t from, std::size_t to)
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

Status UndoLog::close()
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
    if (fsync(fd_) != 0 && status.ok() && errno != EINVAL && errno != ENOSYS)
        status = Status::from_errno();
    if (::close(fd_) != 0 && status.ok())
        status = Status::from_errno();
    fd_ = -1;
    reserved_ = length_ = last_ = 0;
    written_through_ = false;
    return status;
}

Status write_directory_record(const std::string& record_path, const std::string& directory, int handle)
{
    struct stat st;
    if (fstatat(handle, ".", &st, 0) != 0)
        return Status::from_errno();
    TextWriter writer;
    if (Status opened = writer.open(record_path); !opened)
        return opened;
    writer.write_line(identity_line(st));
    writer.write_line(directory);
    return writer.close();
}

DirectoryCheck check_directory_record(const std::string& record_path, const std::string& directory, int handle,
                                      Status& why)
{
    std::vector<std::string> lines;
    why = read_text_lines(record_path, lines);
    // Only a missing record is an older undo file; one that cannot be read would otherwise
    // turn the check off unseen.
    if (why.error == ENOENT)
        return DirectoryCheck::NoRecord;
    if (!why)
        return DirectoryCheck::Unreadable;
    if (lines.size() < 2 || lines[1] != directory)
        return DirectoryCheck::NoRecord;
    struct stat st;
    if (fstatat(handle, ".", &st, 0) != 0)
        return DirectoryCheck::OtherDirectory;
    return identity_line(st) == lines[0] ? DirectoryCheck::Same : DirectoryCheck::OtherDirectory;
}

} // namespace nimbrel
