#pragma once
// The temp file (rename.tmp): the names of one rename process, one a line, written whole
// before the first rename, put in the process's order, and read back one at a time. Its
// failures are told in boxes.
#include "plan_runner.h"

#include "platform/dir_search.h"
#include "platform/message_box.h"
#include "platform/text_stream.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nimbrel {

class DirectorySnapshot;

// Whether the temp file holds the whole list of names; after Failed (its box shown) no
// process works from it.
enum class [[nodiscard]] TempWrite { Failed = 0, Written = 1 };

// The next name, no more names (the temp file has been closed and deleted), or the temp
// file could not be opened or read (its box has been shown).
enum class [[nodiscard]] TempRead { Failed = 0, Name = 1, End = 2 };

class TempFile {
public:
    TempFile(const std::string& path, MessageBoxes& boxes) : path_(path), boxes_(boxes) {}
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // Lists the names of `directory` that `start.pattern` takes, in the order of the
    // directory, and keeps each one's entry as listed (in memory, beside the file). Failed
    // when the file cannot be created or written whole, or the pattern is refused (after the
    // file was created, as the process always did).
    [[nodiscard]] TempWrite write(const RunStart& start, const DirectorySnapshot& directory);
    // The names the last write listed (kept when a write fails before it lists).
    int count() const { return count_; }
    // The matching files the last write left out: a line break in the name.
    std::size_t left_out() const { return left_out_; }
    // Reads the names back, puts them in `order` and writes them anew. A file cut short
    // from outside since it was written is sorted with the names it still holds.
    TempWrite sort(NameOrder order);

    // The next read opens the file from its start.
    void rewind() { reopen_ = true; }
    // The next name; at the end the file is closed and deleted.
    TempRead read(std::string& name);
    // The directory's entry of the name read last; kNoEntry where there is none (a name
    // beyond the list, the file changed from outside).
    std::uint32_t last_entry() const;
    // Closes the reading stream; harmless when it is not open.
    void close() { reader_.close(); }

private:
    // Closes the file being written; Failed, with its box, when it is not whole.
    TempWrite close_written();

    const std::string& path_;  // the working files' own: it follows them when they are formed
    MessageBoxes& boxes_;
    TextWriter writer_;
    TextReader reader_;
    int count_ = 0;
    std::size_t left_out_ = 0;
    // The directory's entries of the names, in the file's order.
    std::vector<std::uint32_t> entries_;
    std::size_t read_ = 0;  // names read since the file was opened
    bool reopen_ = false;
};

} // namespace nimbrel
