/*
 * Keeps and reads the undo's journal. undo_file_digest ties a journal to one undo file through an
 * FNV-1a digest of its directory and pairs, and load turns the journal's lines into one mark per
 * pair. open, began and failed then append lines as the undo goes. load comes before open: open
 * appends only to a journal that load accepted, and otherwise starts a new file headed by the
 * digest line.
 */
#include "undo_journal.h"

#include "platform/text_stream.h"

#include <cstdio>
#include <cstring>

namespace nimbrel {

namespace {

constexpr const char* kFailedWord = "failed";

// FNV-1a, 64 bits: the same digest from every build, on every machine.
void add_bytes(std::uint64_t& digest, const std::string& bytes)
{
    for (const char byte : bytes) {
        digest ^= static_cast<unsigned char>(byte);
        digest *= 1099511628211ULL;
    }
    digest ^= 0x0A;  // a line's end, so that "ab" "c" and "a" "bc" differ
    digest *= 1099511628211ULL;
}

std::string digest_line(std::uint64_t digest) { return "undo file " + std::to_string(digest); }

} // namespace

std::uint64_t undo_file_digest(const std::string& directory, const std::vector<std::string>& old_names,
                               const std::vector<std::string>& new_names)
{
    // The FNV-1a offset basis; each string then ends in add_bytes with its line-end byte.
    std::uint64_t digest = 14695981039346656037ULL;
    add_bytes(digest, directory);
    // Pairs past the end of the shorter list are left out of the digest.
    for (std::size_t i = 0; i < old_names.size() && i < new_names.size(); ++i) {
        add_bytes(digest, old_names[i]);
        add_bytes(digest, new_names[i]);
    }
    return digest;
}

void UndoJournal::load(const std::string& path, std::uint64_t digest, std::size_t pairs)
{
    digest_ = digest;
    marks_.assign(pairs, Mark::NotBegun);
    has_last_ = false;
    loaded_ = false;
    std::vector<std::string> lines;
    // An unreadable file, an empty one, or a first line of another digest leaves loaded_ false and
    // every mark NotBegun.
    if (!read_text_lines(path, lines) || lines.empty() || lines[0] != digest_line(digest))
        return;
    loaded_ = true;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        unsigned long long pair = 0;
        char word[8] = {};
        // A line is an index with an optional word of at most seven characters; a line without an
        // index, or with one past the pairs, is skipped.
        const int read = std::sscanf(lines[i].c_str(), "%llu %7s", &pair, word);
        if (read < 1 || pair >= pairs)
            continue;
        const bool failed = read == 2 && std::strcmp(word, kFailedWord) == 0;
        marks_[pair] = failed ? Mark::Failed : Mark::Begun;
        // Only a begun line read last leaves a pair uncertain: "4" then "4 failed" marks pair 4
        // Failed with no uncertain pair.
        has_last_ = !failed;
        last_begun_ = static_cast<std::size_t>(pair);
    }
}

Status UndoJournal::open(const std::string& path)
{
    path_ = path;
    if (loaded_) {
        // A journal that cannot be opened to append is created anew instead.
        if (Status opened = log_.open_to_append(path); opened)
            return opened;
    }
    if (Status created = log_.create(path); !created)
        return created;
    loaded_ = true;
    const Status written = log_.append({digest_line(digest_)});
    // A journal whose first line cannot be written is deleted, and the failing status is returned.
    if (!written)
        drop();
    return written;
}

void UndoJournal::began(std::size_t pair)
{
    // A failed append closes the journal and deletes its file, so the undo goes on without one.
    if (log_.is_open() && !log_.append({std::to_string(pair)}))
        drop();
}

void UndoJournal::failed(std::size_t pair)
{
    if (log_.is_open() && !log_.append({std::to_string(pair) + " " + kFailedWord}))
        drop();
}

void UndoJournal::drop()
{
    (void)log_.close(false);
    std::remove(path_.c_str());
}

} // namespace nimbrel
