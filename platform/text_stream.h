#pragma once
// Text streams of the working files and the description file: writing stores each
// line feed as CR LF; reading drops every CR and ends the data at the first 0x1A.
// Lines are read whole, however long.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

class TextWriter {
public:
    TextWriter() = default;
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;
    ~TextWriter();

    // Creates the file or empties it. False when it cannot be opened.
    bool open(const std::string& path);
    bool is_open() const { return fd_ >= 0; }
    void write(std::string_view text);
    void write_line(std::string_view line);
    // Flushes and closes; false when a write failed. Harmless when not open.
    bool close();

private:
    void flush();
    int fd_ = -1;
    bool failed_ = false;
    std::vector<char> buffer_;
};

class TextReader {
public:
    TextReader() = default;
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;
    ~TextReader();

    bool open(const std::string& path);
    bool is_open() const { return fd_ >= 0; }
    // Next line without its line feed; false at the end of the data (no character left).
    // A last line without line feed is delivered whole.
    bool read_line(std::string& line);
    // Next byte of the text, or -1 at the end of the data.
    int read_byte();
    // Back to the start of the file.
    void rewind();
    void close();

private:
    bool fill();
    int fd_ = -1;
    bool ended_ = false;  // 0x1A met or end of file
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
};

} // namespace nimbrel
