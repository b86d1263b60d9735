#include "text_stream.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace nimbrel {

namespace {
constexpr std::size_t kBufferSize = 1 << 16;
}

TextWriter::~TextWriter() { close(); }

bool TextWriter::open(const std::string& path)
{
    close();
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    failed_ = false;
    buffer_.clear();
    buffer_.reserve(kBufferSize + 2);
    return fd_ >= 0;
}

void TextWriter::write(std::string_view text)
{
    if (fd_ < 0)
        return;
    while (!text.empty()) {
        const auto* newline = static_cast<const char*>(std::memchr(text.data(), '\n', text.size()));
        const std::size_t run = newline ? static_cast<std::size_t>(newline - text.data()) : text.size();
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
    while (done < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n <= 0) {
            failed_ = true;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
}

bool TextWriter::close()
{
    if (fd_ < 0)
        return true;
    flush();
    if (::close(fd_) != 0)
        failed_ = true;
    fd_ = -1;
    return !failed_;
}

TextReader::~TextReader() { close(); }

bool TextReader::open(const std::string& path)
{
    close();
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    buffer_.resize(kBufferSize);
    pos_ = len_ = 0;
    ended_ = false;
    return fd_ >= 0;
}

// Reads the next block and filters it in place: CR dropped, data ended at 0x1A.
bool TextReader::fill()
{
    while (!ended_) {
        const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
        if (n <= 0) {
            ended_ = true;
            break;
        }
        std::size_t kept = 0;
        for (ssize_t i = 0; i < n; ++i) {
            const char c = buffer_[static_cast<std::size_t>(i)];
            if (c == '\x1a') {
                ended_ = true;
                break;
            }
            if (c != '\r')
                buffer_[kept++] = c;
        }
        pos_ = 0;
        len_ = kept;
        if (kept > 0)
            return true;
    }
    pos_ = len_ = 0;
    return false;
}

bool TextReader::read_line(std::string& line)
{
    line.clear();
    if (fd_ < 0)
        return false;
    bool got = false;
    for (;;) {
        if (pos_ == len_ && !fill())
            return got;
        const char* start = buffer_.data() + pos_;
        const auto* newline = static_cast<const char*>(std::memchr(start, '\n', len_ - pos_));
        if (newline) {
            line.append(start, newline);
            pos_ += static_cast<std::size_t>(newline - start) + 1;
            return true;
        }
        line.append(start, len_ - pos_);
        pos_ = len_;
        got = true;
    }
}

int TextReader::read_byte()
{
    if (fd_ < 0 || (pos_ == len_ && !fill()))
        return -1;
    return static_cast<unsigned char>(buffer_[pos_++]);
}

void TextReader::rewind()
{
    if (fd_ < 0)
        return;
    lseek(fd_, 0, SEEK_SET);
    pos_ = len_ = 0;
    ended_ = false;
}

void TextReader::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    pos_ = len_ = 0;
    ended_ = false;
}

} // namespace nimbrel
