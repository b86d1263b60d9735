#pragma once
#include "platform/status.h"

#include <string>

namespace nimbrel {

inline constexpr const char* kTempFileName = "rename.tmp";
inline constexpr const char* kUndoFileName = "rename_undo.tmp";
inline constexpr const char* kAcdcUndoFileName = "rename_acdc_undo.tmp";
inline constexpr const char* kDirectoryRecordName = "rename_undo.dir";
inline constexpr const char* kLockFileName = "rename.lock";
inline constexpr const char* kIdentitiesFileName = "rename_undo.ids";
inline constexpr const char* kUndoJournalName = "rename_undo.journal";
// Added to the name of the undo file, its directory record and the ACDC undo file while a
// rename process keeps them aside until it changes a name.
inline constexpr const char* kSetAsideSuffix = ".previous";

// Full paths of the working files in the private temporary folder.
struct WorkingFiles {
    std::string undo_file_path;
    std::string acdc_undo_file_path;
    std::string temp_file_path;
    std::string directory_record_path;  // the identity of the undo file's directory
    std::string lock_file_path;         // one rename process at a time
    std::string identities_path;        // the identity of each pair's file
    std::string undo_journal_path;      // the pairs an undo of the undo file has begun

    // `folder` ends with '/'.
    static WorkingFiles in_folder(const std::string& folder)
    {
        return {folder + kUndoFileName,        folder + kAcdcUndoFileName, folder + kTempFileName,
                folder + kDirectoryRecordName, folder + kLockFileName,     folder + kIdentitiesFileName,
                folder + kUndoJournalName};
    }
    bool formed() const { return !temp_file_path.empty(); }
    // Where one of the undo files is kept aside.
    static std::string set_aside_path(const std::string& path) { return path + kSetAsideSuffix; }

    // Undo file (with its directory record), ACDC undo file, the files kept aside, temp file,
    // in this order, while this holds the lock of the working files; failures to delete pass
    // unreported. While
    // another process holds the lock nothing is deleted (its files are its run's): the
    // refusal, with `holder` naming it (0 when unknown). The lock file stays: another
    // process may wait on it.
    Status delete_all(long& holder) const;
    // Whether delete_all would delete now: the same answer, nothing deleted.
    Status may_delete(long& holder) const;
    // The undo file and its companions (the directory record, the identities file, the
    // undo's journal, the ACDC undo file): no undo after this. The caller holds the lock.
    void delete_undo_files() const;

    // The last rename process's way back, kept while a new process has changed no name; the
    // caller holds the lock. The undo file moves aside last and comes back first, so its name
    // set aside says whether the other two are aside as well.
    //
    // Moves the undo file, its record and the ACDC undo file aside, after settling what a
    // killed process left. False where there is no undo file to keep (not a regular file):
    // then the three are deleted, as a new process always did.
    bool set_undo_files_aside() const;
    // The files kept aside take their places again; the new process's undo file and record go.
    void put_undo_files_back() const;
    // A name changed: the files kept aside are no way back any more.
    void drop_set_aside_files() const;
    // What a process killed while it kept files aside left: they are put back when none of
    // its undo file's changed names was renamed, and dropped when one was. Only its last pair
    // can be one whose rename never happened: the directory it records says, through its
    // handle, where that pair's file is (by its identity where the identities file has it,
    // else by which of the two names is there); where it cannot tell, the rename is taken to
    // have happened. Harmless when nothing is aside.
    void settle_set_aside_files() const;
};

} // namespace nimbrel
