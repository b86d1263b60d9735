#pragma once
// The undo file as the rename step writes it: the directory line, then one pair of lines
// (old name, new name) for every rename, each line ended by CR LF.
//
// Every pair is in the kernel's hands (the page cache, through a shared mapping) before
// its rename is tried and is taken back when the rename fails, so a process killed at any
// moment leaves at most one pair whose rename never happened. On a volume that can neither
// reserve room nor map the file, each pair is appended right after its rename instead,
// before the next one starts. The file grows in reserved
// steps; until it is closed its tail is zero bytes, which readers take for the end. It is
// synced once, when it is closed.
#include "platform/status.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace nimbrel {

class UndoLog {
public:
    UndoLog() = default;
    ~UndoLog();
    UndoLog(const UndoLog&) = delete;
    UndoLog& operator=(const UndoLog&) = delete;

    // Creates the undo file at `path` (never through a link or into a FIFO) with the
    // directory line.
    Status create(const std::string& path, const std::string& directory);
    bool is_open() const { return fd_ >= 0; }
    // The pair of a rename about to be tried. A failure (no space, a size limit) leaves
    // the file as it was.
    Status record(std::string_view old_name, std::string_view new_name);
    // The rename of the last recorded pair succeeded. Where the volume can only append, the
    // pair is written now, before the next rename.
    Status confirm();
    // Takes the last recorded pair back: its rename failed. A failure leaves a pair whose
    // rename never happened; the process must then stop.
    Status take_back();
    // Cuts the reserved tail, syncs and closes. Harmless when not open.
    Status close();

private:
    Status append(std::string_view first, std::string_view second, bool pair);
    Status reserve(std::size_t needed);
    Status write_through(std::string_view bytes);
    Status zero_from(std::size_t from, std::size_t to);
    Status write_through_from_now();

    int fd_ = -1;
    char* map_ = nullptr;      // the reserved part of the file, mapped
    std::string pending_;  // a pair waiting for its rename, where the file is only appended to
    bool written_through_ = false;  // the volume cannot reserve or map: no mapping
    std::size_t reserved_ = 0;
    std::size_t length_ = 0;   // bytes of the file that hold lines
    std::size_t last_ = 0;     // length before the last pair
};

// Beside the undo file: the identity (device and inode) of the directory the renames happen
// in (`handle`, a directory's fd), with the path of the undo file's directory line, so that
// an undo never renames in another directory that took its path.
Status write_directory_record(const std::string& record_path, const std::string& directory, int handle);

enum class [[nodiscard]] DirectoryCheck {
    NoRecord,        // no record for this directory (an older undo file): undo as ever
    Same,            // `handle` is the directory the files were renamed in
    OtherDirectory,  // the path named another directory when `handle` was opened
    Unreadable,      // something is there that cannot be read as a record (`why` says why)
};
// `handle`: the directory opened from the path `directory`, through which the undo works
// (-1 when nothing could be opened there).
DirectoryCheck check_directory_record(const std::string& record_path, const std::string& directory, int handle,
                                      Status& why);

} // namespace nimbrel
