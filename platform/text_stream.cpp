/*
 * Reads and writes line-oriented text through raw descriptors with 64 KiB buffers.
 * open_regular_file opens every file for both classes: it opens without blocking and keeps the
 * descriptor only for a regular file. TextWriter turns each line feed into CR LF as it buffers,
 * and it keeps the first write or close failure until close reports it. TextReader refills its
 * block through fill, which strips CR and stops at 0x1A or a zero byte, and read_line and
 * read_byte consume that block.
 */
#include "text_stream.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbrel {

namespace {

constexpr std::size_t kBufferSize = 1 << 16;

const char* kind_of(mode_t mode)
{
    if (S_ISDIR(mode))
        return "it is a directory, not a regular file";
    if (S_ISFIFO(mode))
        return "it is a FIFO, not a regular file";
    if (S_ISSOCK(mode))
        return "it is a socket, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "it is a device, not a regular file";
    return "it is not a regular file";
}

} // namespace

int open_regular_file(const std::string& path, int flags, Links links, Status& status)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO with no peer, O_NOCTTY keeps a terminal
    // from becoming the controlling terminal, and O_CLOEXEC keeps the descriptor out of child
    // programs.
    flags |= O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (links == Links::Refuse)
        flags |= O_NOFOLLOW;
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        status = Status::from_errno();
        // O_NOFOLLOW reports a link as the last component as ELOOP, so that case gets its own
        // words.
        if (status.error == ELOOP && links == Links::Refuse)
            status.detail = "it is a symbolic link, not a regular file";
        else if (status.error == ENXIO)  // a FIFO without a reader, or a device
            status.detail = "it is not a regular file";
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        status = Status::from_errno();
        ::close(fd);
        return -1;
    }
    // The type is checked on the open descriptor, not on the name, so the file checked is the file
    // used.
    if (!S_ISREG(st.st_mode)) {
        status = Status::failure(EINVAL, kind_of(st.st_mode));
        ::close(fd);
        return -1;
    }
    // Regular files never block; the flag only kept the open itself from waiting.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    status = Status::success();
    return fd;
}

int open_empty_regular_file(const std::string& path, int flags, Links links, Status& status)
{
    int fd = open_regular_file(path, flags | O_CREAT, links, status);
    struct stat st;
    // A failed open, or a file that is new or already empty, is returned as it stands.
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_size == 0)
        return fd;
    if (links == Links::Refuse) {
        ::close(fd);
        if (unlink(path.c_str()) != 0) {
            status = Status::from_errno();
            return -1;
        }
        // O_EXCL makes the open fail if anything took the name again after the unlink, instead of
        // opening it.
        return open_regular_file(path, flags | O_CREAT | O_EXCL, links, status);
    }
    if (ftruncate(fd, 0) != 0) {
        status = Status::from_errno();
        ::close(fd);
        return -1;
    }
    return fd;
}

TextWriter::~TextWriter() { (void)close(); }

Status TextWriter::open(const std::string& path, Links links)
{
    (void)close();
    failure_ = Status::success();
    buffer_.clear();
    buffer_.reserve(kBufferSize + 2);
    Status status;
    fd_ = open_empty_regular_file(path, O_WRONLY, links, status);
    return status;
}

void TextWriter::write(std::string_view text)
{
    if (fd_ < 0)
        return;
    while (!text.empty()) {
        const auto* newline = static_cast<const char*>(std::memchr(text.data(), '\n', text.size()));
        const std::size_t run = newline ? static_cast<std::size_t>(newline - text.data()) : text.size();
        // Example: "a\nb" adds "a", then CR LF, then "b". The buffer is flushed only once it
        // reaches 64 KiB, so it may grow a little past that size first.
        buffer_.insert(buffer_.end(), text.data(), text.data() + run);
        if (newline) {
            buffer_.push_back('\r');
            buffer_.push_back('\n');
            text.remove_prefix(run + 1);
        } else {
            text = {};
        }
        if (buffer_.size() >= kBufferSize)
            flush();
    }
}

void TextWriter::write_line(std::string_view line)
{
    if (fd_ < 0)
        return;
    // A line holding a line feed goes through write, so each inner feed also becomes CR LF.
    if (!line.empty() && std::memchr(line.data(), '\n', line.size())) {
        write(line);
        write("\n");
        return;
    }
    // The usual line, a name: one copy and the line end.
    buffer_.insert(buffer_.end(), line.begin(), line.end());
    buffer_.push_back('\r');
    buffer_.push_back('\n');
    if (buffer_.size() >= kBufferSize)
        flush();
}

void TextWriter::flush()
{
    std::size_t done = 0;
    // After the first failure, later flushes write nothing and only drop the buffer, so close
    // reports that first failure.
    while (failure_.ok() && done < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that returns 0 would repeat forever, so it is taken as EIO.
        if (n <= 0) {
            failure_ = n < 0 ? Status::from_errno() : Status::failure(EIO);
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
}

Status TextWriter::close()
{
    if (fd_ < 0)
        return Status::success();
    flush();
    // A close error is kept only when no write failed before it, so the first failure is the one
    // reported.
    if (::close(fd_) != 0 && failure_.ok())
        failure_ = Status::from_errno();
    fd_ = -1;
    return failure_;
}

TextReader::~TextReader() { close(); }

Status TextReader::open(const std::string& path, Links links)
{
    close();
    buffer_.resize(kBufferSize);
    Status status;
    fd_ = open_regular_file(path, O_RDONLY, links, status);
    return status;
}

// Reads the next block and filters it in place: CR dropped, data ended at 0x1A or 0.
bool TextReader::fill()
{
    while (!ended_) {
        const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n < 0)
                failure_ = Status::from_errno();
            ended_ = true;
            break;
        }
        // kept never passes i, so filtering in place overwrites only bytes already examined.
        std::size_t kept = 0;
        for (ssize_t i = 0; i < n; ++i) {
            const char c = buffer_[static_cast<std::size_t>(i)];
            if (c == '\x1a' || c == '\0') {
                ended_ = true;
                break;
            }
            if (c != '\r')
                buffer_[kept++] = c;
        }
        pos_ = 0;
        len_ = kept;
        // A block of only CRs keeps nothing, and the loop then reads the next block instead of
        // reporting the end.
        if (kept > 0)
            return true;
    }
    pos_ = len_ = 0;
    return false;
}

ReadResult TextReader::read_line(std::string& line)
{
    line.clear();
    if (fd_ < 0)
        return ReadResult::End;
    // got marks a partial line carried over from earlier blocks, so a last line without a line
    // feed still comes back as Line: "ab\r\ncd" gives "ab", then "cd", then End.
    bool got = false;
    for (;;) {
        if (pos_ == len_ && !fill()) {
            // A read error drops any partial line and takes precedence over the end.
            if (!failure_.ok())
                return ReadResult::Failed;
            return got ? ReadResult::Line : ReadResult::End;
        }
        const char* start = buffer_.data() + pos_;
        const auto* newline = static_cast<const char*>(std::memchr(start, '\n', len_ - pos_));
        if (newline) {
            line.append(start, newline);
            pos_ += static_cast<std::size_t>(newline - start) + 1;
            return ReadResult::Line;
        }
        line.append(start, len_ - pos_);
        pos_ = len_;
        got = true;
    }
}

ByteRead TextReader::read_byte(unsigned char& byte)
{
    if (fd_ < 0)
        return ByteRead::End;
    if (pos_ == len_ && !fill())
        return failure_.ok() ? ByteRead::End : ByteRead::Failed;
    byte = static_cast<unsigned char>(buffer_[pos_++]);
    return ByteRead::Byte;
}

void TextReader::rewind()
{
    if (fd_ < 0)
        return;
    lseek(fd_, 0, SEEK_SET);
    pos_ = len_ = 0;
    // ended_ is cleared so that data stopped by 0x1A or by an earlier read error is read again
    // from the start.
    ended_ = false;
    failure_ = Status::success();
}

void TextReader::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    pos_ = len_ = 0;
    ended_ = false;
    failure_ = Status::success();
}

Status read_text_lines(const std::string& path, std::vector<std::string>& lines, Links links)
{
    lines.clear();
    TextReader reader;
    if (Status opened = reader.open(path, links); !opened)
        return opened;
    std::string line;
    for (;;) {
        switch (reader.read_line(line)) {
        case ReadResult::Line:
            lines.push_back(line);
            continue;
        case ReadResult::End:
            return Status::success();
        case ReadResult::Failed:
            // Emptied so a caller never works on part of a file.
            lines.clear();
            return reader.status();
        }
    }
}

} // namespace nimbrel
