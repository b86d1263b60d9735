#pragma once
// Text streams of the working files: writing stores each line feed as CR LF; reading
// drops every CR and ends the data at the first 0x1A or zero byte (the unused tail of an
// undo file whose process was killed). Lines are read whole, however long.
// A file is opened only when it is a regular file; opening never blocks (a FIFO in its
// place is refused, not waited on).
#include "status.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

// Whether a symbolic link in the file's place is followed. The working files lie in the
// private folder and never are links: a link there is refused, never written through.
enum class Links { Follow, Refuse };

// Opens `path` with `flags` (O_RDONLY, O_WRONLY, O_RDWR, O_CREAT...; never O_TRUNC,
// which would act before the check) and checks that it is a regular file. -1 and the
// reason when it cannot be opened or is something else (link, FIFO, directory, device).
int open_regular_file(const std::string& path, int flags, Links links, Status& status);

// An empty regular file at `path` to write: created, or emptied. A working file (links
// refused) that holds bytes is replaced by a new one rather than cut: some volumes (FAT
// through FUSE) damage a file that is cut and then written through the same handle.
int open_empty_regular_file(const std::string& path, int flags, Links links, Status& status);

class TextWriter {
public:
    TextWriter() = default;
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;
    ~TextWriter();

    // Creates the file or empties it.
    Status open(const std::string& path, Links links = Links::Refuse);
    bool is_open() const { return fd_ >= 0; }
    void write(std::string_view text);
    void write_line(std::string_view line);
    // Flushes and closes; the first failure of a write or of the close. Harmless when
    // not open.
    Status close();

private:
    void flush();
    int fd_ = -1;
    Status failure_;
    std::vector<char> buffer_;
};

enum class [[nodiscard]] ReadResult { Line, End, Failed };
enum class [[nodiscard]] ByteRead { Byte, End, Failed };

class TextReader {
public:
    TextReader() = default;
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;
    ~TextReader();

    Status open(const std::string& path, Links links = Links::Refuse);
    bool is_open() const { return fd_ >= 0; }
    // Next line without its line feed. End: no character left. Failed: a read error
    // (status() says which), never taken for the end. A last line without a line feed is
    // delivered whole.
    ReadResult read_line(std::string& line);
    // Next byte of the text into `byte`. End: no byte left. Failed: a read error (status()
    // says which), never taken for the end.
    ByteRead read_byte(unsigned char& byte);
    const Status& status() const { return failure_; }
    // Back to the start of the file.
    void rewind();
    void close();

private:
    // False at the end of the data or on a read error.
    bool fill();
    int fd_ = -1;
    bool ended_ = false;  // 0x1A met, end of file, or a read error
    Status failure_;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
};

// Every line of a text file, read whole: the reason when it cannot be opened or read.
Status read_text_lines(const std::string& path, std::vector<std::string>& lines, Links links = Links::Refuse);

} // namespace nimbrel
