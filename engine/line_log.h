#pragma once
// A working file that grows by whole entries of lines, each line ended by CR LF, written
// ahead of what they record: an entry is in the kernel's hands (the page cache, through a
// shared mapping) as soon as it is appended, so a process killed at any moment leaves every
// entry appended before, whole, and never a cut one. The file grows in reserved steps;
// until it is closed its tail is zero bytes, which readers take for the end. On a volume
// that can neither reserve room nor map the file (FAT or exFAT through FUSE) each entry is
// written at the end of the file as it comes.
#include "platform/status.h"

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace nimbrel {

class LineLog {
public:
    LineLog() = default;
    ~LineLog();
    LineLog(const LineLog&) = delete;
    LineLog& operator=(const LineLog&) = delete;

    // Creates the file at `path`, empty (never through a link or into a FIFO).
    Status create(const std::string& path);
    // Opens the existing file at `path` to append to it after its lines (the zero bytes a
    // killed process reserved are written over).
    Status open_to_append(const std::string& path);
    bool is_open() const { return fd_ >= 0; }
    // The volume can neither reserve nor map: entries are written through as they come.
    // Known once the first entry was appended.
    bool written_through() const { return written_through_; }

    // Appends one entry of `lines`. A failure (no space, a size limit) leaves the file as it
    // was.
    Status append(std::initializer_list<std::string_view> lines);
    // Takes the last entry back. A failure leaves it in the file.
    Status take_back();
    // Cuts the reserved tail, syncs (where `sync`) and closes. Harmless when not open.
    Status close(bool sync = true);

private:
    Status reserve(std::size_t needed);
    Status write_through(std::string_view bytes);
    Status zero_from(std::size_t from, std::size_t to);
    Status write_through_from_now();

    int fd_ = -1;
    char* map_ = nullptr;  // the reserved part of the file, mapped
    bool written_through_ = false;
    std::size_t reserved_ = 0;
    std::size_t length_ = 0;  // bytes of the file that hold lines
    std::size_t last_ = 0;    // length before the last entry
};

} // namespace nimbrel
