#pragma once
// The undo file as the rename step writes it: the directory line, then one pair of lines
// (old name, new name) for every rename, each line ended by CR LF; beside it, where the
// volume renamed in keeps inode numbers, the identities file: one line for each pair, the
// device and inode numbers of the file renamed.
//
// Every pair is in the kernel's hands (the page cache, through a shared mapping) before its
// rename is tried and is taken back when the rename fails, so a process killed at any moment
// leaves at most one pair whose rename never happened. On a volume that can neither reserve
// room nor map the file, each pair is appended right after its rename instead, before the
// next one starts. The file grows in reserved steps; until it is closed its tail is zero
// bytes, which readers take for the end. It is synced once, when it is closed.
//
// The identities are gathered and written a few kilobytes at a time, the last one always
// held back with its pair (so that a pair taken back takes its identity with it): a killed
// process leaves them for the first pairs only, never for a pair that is not in the undo
// file. They are not synced (the undo file's sync would otherwise write them too): after a
// power cut some may be missing. Where they are missing the undo goes by the names.
#include "line_log.h"

#include "platform/entry_identity.h"
#include "platform/status.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace nimbrel {

// The undo file of a process across folders (see doc/formats.md): its first line, which no
// one-folder undo file's (a full path) can be, then the chosen directory, then records of two
// lines: a rename (both paths relative to the directory) or a folder made (kFolderMadeMark,
// then the folder's path).
inline constexpr std::string_view kFoldersUndoHeader = "nimbrel undo 2";
inline constexpr std::string_view kFolderMadeMark = "/mkdir";

class UndoLog {
public:
    UndoLog() = default;
    ~UndoLog();
    UndoLog(const UndoLog&) = delete;
    UndoLog& operator=(const UndoLog&) = delete;

    // Creates the undo file at `path` (never through a link or into a FIFO) with the
    // directory line, and the identities file at `identities_path` unless it is empty.
    // `across_folders`: the form of a process across folders.
    Status create(const std::string& path, const std::string& directory, const std::string& identities_path = {},
                  bool across_folders = false);
    bool across_folders() const { return across_folders_; }
    bool is_open() const { return undo_.is_open(); }
    // The pair of a rename about to be tried, and the identity of its file (unknown where
    // it could not be looked at). A failure (no space, a size limit) leaves the undo file as
    // it was; one of the identities file only ends it (see below).
    Status record(std::string_view old_name, std::string_view new_name, const EntryIdentity& identity = {});
    // The rename of the last recorded pair succeeded. Where the volume can only append, the
    // pair is written now, before the next rename.
    Status confirm();
    // The folder `folder` (relative to the directory) about to be made, recorded as a pair
    // like a rename (confirm or take it back). Only in the form across folders.
    Status record_folder(std::string_view folder);
    // The identity of the last recorded pair's file, known only once it was made.
    void set_last_identity(const EntryIdentity& identity);
    // Takes the last recorded pair back: its rename failed. A failure leaves a pair whose
    // rename never happened; the process must then stop.
    Status take_back();
    // Cuts the reserved tail, syncs the undo file, writes the last identities and closes
    // both. Harmless when not open.
    Status close();

private:
    // Writes the identities gathered but the last one (or all of them).
    void write_identities(bool all);
    // The identities file cannot be written: it is deleted, and the undo goes by the names.
    void drop_identities();

    LineLog undo_;
    int identities_fd_ = -1;
    std::string identities_path_;
    std::string identities_;       // lines not yet written, the last one the last pair's
    std::size_t last_identity_ = 0;  // where the last line starts in identities_
    // A pair waiting for its rename, where the file is only appended to.
    std::string pending_old_;
    std::string pending_new_;
    bool pending_pair_ = false;
    bool across_folders_ = false;
};

// The line of the identities file for `identity`: "2049 1835012"; "0 0" when unknown.
std::string identity_line(const EntryIdentity& identity);
// The identity a line of the identities file names; unknown where it names none.
EntryIdentity identity_from_line(const std::string& line);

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
