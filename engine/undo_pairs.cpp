/*
 * Reads the undo file into its directory and name pairs, along with the identities from the file
 * beside it. It also answers where a pair's file, or a folder a process made, now sits beneath a
 * directory handle. read_undo_pairs fills UndoPairs, and UndoPairs::identity feeds
 * locate_pair_file and locate_made_folder. Both of those look through look_beneath and answer with
 * a PairLook.
 */
#include "undo_pairs.h"

#include "undo_log.h"

#include "platform/beneath.h"
#include "platform/file_ops.h"
#include "platform/text_stream.h"
#include "platform/whole_file.h"

namespace nimbrel {

Status read_undo_pairs(const WorkingFiles& files, UndoPairs& pairs)
{
    // Reset first, so that a failed read or an empty file leaves empty pairs rather than stale
    // ones.
    pairs = UndoPairs();
    std::vector<std::string> lines;
    if (Status read = read_text_lines(files.undo_file_path, lines); !read)
        return read;
    if (lines.empty())
        return Status::success();
    // The form across folders: its first line, then the directory.
    pairs.across_folders = lines[0] == kFoldersUndoHeader && lines.size() >= 2;
    const std::size_t first = pairs.across_folders ? 2 : 1;
    // The pairs start after the directory line, and integer division drops an odd last line: a
    // header, a directory and five more lines give first = 2 and count = (7 - 2) / 2 = 2.
    const std::size_t count = (lines.size() - first) / 2;
    pairs.directory = std::move(lines[first - 1]);
    pairs.old_names.reserve(count);
    pairs.new_names.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        pairs.old_names.push_back(std::move(lines[first + 2 * i]));
        pairs.new_names.push_back(std::move(lines[first + 1 + 2 * i]));
    }
    // The identities of the first pairs (all of them, after a process that ended), never
    // more lines than pairs: a file with more is another undo file's. A killed process may
    // have written its last line in part: only whole lines count.
    std::string bytes;
    // With no pairs or no readable identities file, identities stays empty and identity() gives a
    // default EntryIdentity for every pair.
    if (count == 0 || !read_file_bytes(files.identities_path, bytes))
        return Status::success();
    std::vector<EntryIdentity> identities;
    // Only lines ended by "\r\n" are taken, so a last line without its ending is never reached.
    for (std::size_t at = 0, end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2) {
        // A whole line beyond the pair count means the file belongs to another undo file;
        // returning here leaves pairs.identities empty.
        if (identities.size() == count)
            return Status::success();
        identities.push_back(identity_from_line(bytes.substr(at, end - at)));
    }
    pairs.identities = std::move(identities);
    return Status::success();
}

std::string UndoPairs::head() const
{
    return across_folders ? std::string(kFoldersUndoHeader) + "\n" + directory : directory;
}

PairLook locate_made_folder(int directory, const std::string& folder, const EntryIdentity& identity)
{
    const EntryLook look = look_beneath(directory, folder, identity.known());
    if (!look.found())
        return {PairPlace::AtOldName, false};
    // Without a known identity, any directory at the path counts as the made folder; anything else
    // found there is another entry.
    if (look.type == EntryType::Directory && (!identity.known() || look.identity == identity))
        return {PairPlace::AtNewName, false};
    return {PairPlace::Elsewhere, true};
}

PairLook locate_pair_file(int directory, const std::string& old_name, const std::string& new_name,
                          const EntryIdentity& identity)
{
    if (identity.known()) {
        const EntryLook at_new = look_beneath(directory, new_name, true);
        if (at_new.found() && at_new.identity == identity)
            return {PairPlace::AtNewName, false};
        const EntryLook at_old = look_beneath(directory, old_name, true);
        if (at_old.found() && at_old.identity == identity)
            return {PairPlace::AtOldName, false};
        // new_name_taken tells whether some other entry now holds the new name.
        return {PairPlace::Elsewhere, at_new.found()};
    }
    // An empty name is never looked up and counts as not found; both names found gives Unknown,
    // and neither found gives Elsewhere with the new name free.
    const bool at_new = !new_name.empty() && look_beneath(directory, new_name, false).found();
    const bool at_old = !old_name.empty() && look_beneath(directory, old_name, false).found();
    if (at_new && !at_old)
        return {PairPlace::AtNewName, false};
    if (at_old && !at_new)
        return {PairPlace::AtOldName, false};
    return {at_new ? PairPlace::Unknown : PairPlace::Elsewhere, false};
}

} // namespace nimbrel
