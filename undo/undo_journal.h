#pragma once
// The undo's journal (rename_undo.journal): the pairs an undo has begun to rename back,
// each written ahead of its rename, and those whose rename back failed. So an undo given
// again after one that was killed knows, for every pair, whether it is still to do: a pair
// begun is done, but for the pair begun last, whose rename may or may not have happened
// (the directory tells), and a pair that failed is to do again. Written through the
// engine's LineLog: a killed process leaves every line whole.
//
// The first line ties the journal to the undo file it was written for (a digest of its
// lines); a journal of any other undo file (one that a stopped undo rewrote, one of another
// process) is passed over. Each further line is a pair's index: "17" begun, "17 failed".
#include "engine/line_log.h"

#include "platform/status.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nimbrel {

// The digest of an undo file's lines (the directory and every pair) that ties a journal to it.
std::uint64_t undo_file_digest(const std::string& directory, const std::vector<std::string>& old_names,
                               const std::vector<std::string>& new_names);

class UndoJournal {
public:
    enum class Mark : unsigned char { NotBegun, Begun, Failed };

    // Reads the journal at `path` written for the undo file of `digest` and `pairs` pairs;
    // without one, or with another file's, no pair is begun.
    void load(const std::string& path, std::uint64_t digest, std::size_t pairs);
    Mark mark(std::size_t pair) const { return pair < marks_.size() ? marks_[pair] : Mark::NotBegun; }
    // The pair begun last of a killed undo: its rename back may or may not have happened.
    bool uncertain(std::size_t pair) const { return has_last_ && pair == last_begun_; }

    // Opens the journal to write after what was loaded (created with its first line when
    // there was none). A journal that cannot be written (a full disk) is deleted: the undo
    // goes on without, as an undo did before there was one.
    Status open(const std::string& path);
    void began(std::size_t pair);
    void failed(std::size_t pair);
    void close() { (void)log_.close(false); }

private:
    void drop();

    std::string path_;
    std::vector<Mark> marks_;
    std::size_t last_begun_ = 0;
    bool has_last_ = false;  // the last line is a pair begun
    bool loaded_ = false;    // the file holds this undo file's journal
    std::uint64_t digest_ = 0;
    LineLog log_;
};

} // namespace nimbrel
