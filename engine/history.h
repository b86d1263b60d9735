#pragma once
// The history of rename processes: the way back of the last processes that renamed
// something, kept in the user's state folder so that it outlives the private temporary
// folder (a reboot empties it). Each entry is a folder holding copies of the process's undo
// file, its directory record, its identities file and, once its descriptions were
// converted, the description copy; the undo works on them as on the working files.
#include "working_files.h"

#include "platform/status.h"

#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

namespace nimbrel {

// How many processes the history keeps; the oldest goes when a newer one comes.
inline constexpr std::size_t kHistoryLength = 20;
// In the state folder: the entries' folder, its lock, and each entry's own description.
inline constexpr const char* kHistoryFolderName = "history";
inline constexpr const char* kHistoryLockName = "lock";
inline constexpr const char* kHistoryEntryFileName = "entry";

// One rename process of the history.
struct HistoryEntry {
    std::string path;       // its folder, with a trailing '/'; empty for one not written yet
    std::time_t when = 0;   // when it ended
    std::string operation;  // the page's name
    std::size_t files = 0;  // names it changed
    std::size_t left = 0;   // pairs an undo could not give back, kept for the next (0: none tried)
    std::string folder;     // the directory it renamed in

    // The entry's copies as the undo's working files; the lock stays the one of `working`, so
    // that an undo of the history waits for rename processes as any undo does.
    WorkingFiles undo_files(const WorkingFiles& working) const;
};

class History {
public:
    // The history in `$XDG_STATE_HOME/nimbrel/history/` (see user_folder); empty when no
    // state folder is known.
    static History of_user();
    explicit History(std::string folder) : folder_(std::move(folder)) {}
    const std::string& folder() const { return folder_; }
    bool known() const { return !folder_.empty(); }

    // The history's own lock, held while an entry is written, changed or undone, so that
    // processes of another temporary folder keep out of it; taken after the working files'
    // lock, never before it.
    class Lock {
    public:
        explicit Lock(const History& history);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        const Status& status() const { return status_; }

    private:
        int fd_ = -1;
        Status status_;
    };

    // Keeps the process whose working files are `working` (its undo file closed and synced)
    // as the newest entry, described by `entry`; the oldest beyond kHistoryLength go. The
    // entry is written whole in a folder of a new name, synced and renamed into place, so a
    // process killed at any moment leaves the history as it was or with the whole new entry.
    // The working files are linked into the entry where the volume allows (copied where
    // not): no working file is written in place once its process has ended. The caller
    // holds the working files' lock; this takes the history's.
    [[nodiscard]] Status keep(const WorkingFiles& working, const HistoryEntry& entry) const;

    // The whole entries, newest first (a folder being written or removed is none).
    [[nodiscard]] Status list(std::vector<HistoryEntry>& entries) const;

    // Whether `entry` keeps the same process as the working files: the same undo file and
    // directory record, byte for byte (also after an undo that kept pairs, which rewrites
    // both the same way).
    static bool same_process(const WorkingFiles& working, const HistoryEntry& entry);

    // After an undo through the working files of the same process: the entry goes where the
    // undo file went (every name given back), else takes the pairs kept (`left`).
    [[nodiscard]] Status follow_undo(const WorkingFiles& working, const HistoryEntry& entry, std::size_t left) const;
    // After an undo of the entry's own copies: it goes where its undo file went, else
    // records the pairs kept.
    [[nodiscard]] Status after_own_undo(const HistoryEntry& entry, std::size_t left) const;
    // The description copy the working files took, where the entry has none yet.
    [[nodiscard]] Status take_description_copy(const WorkingFiles& working, const HistoryEntry& entry) const;

    // Removes an entry: renamed out of the entries first, so that a kill leaves no half entry.
    [[nodiscard]] Status remove(const HistoryEntry& entry) const;

private:
    std::string folder_;  // with a trailing '/'
};

// "2024-06-10 14:03:05" in local time.
std::string history_time(std::time_t when);
// "12 files", "12 files, 3 not undone".
std::string history_files(const HistoryEntry& entry);
// "2024-06-10 14:03:05  Template  12 files  /home/me/Photos", with ", 3 not undone" after
// the count where an undo kept pairs.
std::string history_line(const HistoryEntry& entry);

} // namespace nimbrel
