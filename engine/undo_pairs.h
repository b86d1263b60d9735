#pragma once
// The undo file as the undo reads it, with the identity of each pair's file where the
// identities file beside it holds them; and where a pair's file is now, the check of the
// undo, of the settling of a killed process and of any later undo of an older process.
#include "undo_log.h"
#include "working_files.h"

#include "platform/entry_identity.h"
#include "platform/status.h"

#include <cstddef>
#include <string>
#include <vector>

namespace nimbrel {

struct UndoPairs {
    std::string directory;  // the undo file's first line; the second in the form across folders
    bool across_folders = false;  // names are paths beneath the directory, folders made recorded
    std::vector<std::string> old_names;
    std::vector<std::string> new_names;
    // The identities of the first pairs: of all of them after a process that ended, of fewer
    // after one that was killed, of none where the identities file is missing (an older
    // version's undo file, a volume that does not keep inode numbers) or not this undo file's.
    std::vector<EntryIdentity> identities;

    std::size_t size() const { return old_names.size(); }
    // The pair records a folder made (its path in new_names).
    bool folder_made(std::size_t pair) const { return across_folders && old_names[pair] == kFolderMadeMark; }
    // The undo file's lines before the pairs, for the journal's digest.
    std::string head() const;
    EntryIdentity identity(std::size_t pair) const { return pair < identities.size() ? identities[pair] : EntryIdentity(); }
};

// Reads the undo file of `files` (an odd last line is passed over) and the identities file
// beside it where it can belong to it: no more lines than pairs. The undo file's reading
// failure.
Status read_undo_pairs(const WorkingFiles& files, UndoPairs& pairs);

// Where the file of a pair (renamed from `old_name` to `new_name`) is now.
enum class PairPlace {
    AtNewName,  // it is still to be renamed back
    AtOldName,  // it has its old name already (renamed back, or never renamed)
    Elsewhere,  // neither name holds it: it is gone, or another file took its name
    Unknown,    // without an identity, both names are taken
};
struct PairLook {
    PairPlace place = PairPlace::Unknown;
    bool new_name_taken = false;  // Elsewhere: another file has the new name (else it is free)
};
// Looks in `directory` (a handle's fd; names may be paths beneath it): by `identity` where it
// is known, the same file wherever it is; otherwise by which of the two names answers.
PairLook locate_pair_file(int directory, const std::string& old_name, const std::string& new_name,
                          const EntryIdentity& identity);
// Where a folder made by a process is: AtNewName (there, by its identity where known),
// AtOldName (gone: not made, or removed), Elsewhere (another entry has its path).
PairLook locate_made_folder(int directory, const std::string& folder, const EntryIdentity& identity);

} // namespace nimbrel
