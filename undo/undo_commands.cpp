#include "undo_commands.h"
#include "undo_journal.h"
#include "undo_messages.h"

#include "engine/messages.h"
#include "engine/undo_log.h"
#include "engine/undo_pairs.h"
#include "platform/beneath.h"
#include "platform/dir_search.h"
#include "platform/progress.h"
#include "platform/errors.h"
#include "platform/file_ops.h"
#include "platform/run_lock.h"
#include "platform/stop_signals.h"
#include "platform/text_stream.h"
#include "platform/whole_file.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <unordered_set>

namespace nimbrel {

namespace {

// Pairs that failed for one reason: how many, and the box of the second one, which speaks
// for it and every later one (the first has its box at once).
struct RepeatedFailure {
    const char* why;
    std::size_t count = 0;
    std::string second_box;
};

} // namespace

std::string undo_summary_line(const UndoSummary& summary)
{
    std::string line = files_phrase(summary.renamed_back) + " renamed back";
    if (summary.failed > 0)
        line += ", " + grouped(summary.failed) + " failed";
    if (summary.already_back > 0)
        line += ", " + grouped(summary.already_back) + " had " + (summary.already_back == 1 ? "its" : "their") +
                " old name already";
    if (summary.unchanged > 0)
        line += ", " + grouped(summary.unchanged) + " unchanged";
    if (summary.stopped_by_user)
        line += "; stopped before the end, the rest can be undone again";
    else if (summary.kept > 0)
        line += pairs_kept(summary.kept);
    if (summary.folders_removed > 0)
        line += ", " + grouped(summary.folders_removed) + (summary.folders_removed == 1 ? " folder" : " folders") +
                " it made removed";
    if (summary.folders_left > 0)
        line += folders_not_empty(summary.folders_left, summary.first_folder_left);
    if (summary.descriptions_put_back)
        line += kDescriptionsPutBack;
    return line;
}

std::string conversion_summary_line(const ConversionSummary& summary)
{
    if (summary.stopped_by_user)
        return "stopped before the end, the description file is unchanged";
    if (!summary.saved)
        return {};
    return grouped(summary.changed) + (summary.changed == 1 ? " description" : " descriptions") + " changed";
}

UndoCommands::UndoCommands(Controls& controls, MessageBoxes& boxes, const WorkingFiles& files)
    : controls_(controls), boxes_(boxes), files_(files)
{
}

bool UndoCommands::take_lock(RunLock& lock)
{
    const Status taken = lock.take(files_.lock_file_path);
    if (taken) {
        // A rename process killed while it kept the last way back aside left it there.
        files_.settle_set_aside_files();
        return true;
    }
    boxes_.error(lock_refused(taken, lock.holder(), files_.lock_file_path));
    return false;
}

UndoCommands::EntryTie UndoCommands::choose_undo_files(UndoSource source)
{
    undo_files_ = &files_;
    if (!history || !history->known())
        return source == UndoSource::NewestEntry ? EntryTie::Nothing : EntryTie::None;
    history_lock_.emplace(*history);
    std::vector<HistoryEntry> entries;
    if (!history_lock_->status() || !history->list(entries).ok() || entries.empty())
        return source == UndoSource::NewestEntry ? EntryTie::Nothing : EntryTie::None;
    entry_ = entries.front();
    const bool same = History::same_process(files_, entry_);
    if (same)
        return EntryTie::Same;
    // The working files hold a process the history lacks (one that was killed): it is the
    // newest, and the one "Undo last rename process" gives back.
    if (source == UndoSource::LastProcess || (source == UndoSource::NewestProcess && regular_file_at(files_.undo_file_path)))
        return EntryTie::None;
    entry_files_ = entry_.undo_files(files_);
    undo_files_ = &entry_files_;
    return EntryTie::Own;
}

void UndoCommands::release_history()
{
    tie_ = EntryTie::None;
    undo_files_ = &files_;
    history_lock_.reset();
}

void UndoCommands::follow_in_history()
{
    const EntryTie tie = tie_;
    tie_ = EntryTie::None;
    if (tie != EntryTie::Same && tie != EntryTie::Own)
        return;
    const Status followed = tie == EntryTie::Same ? history->follow_undo(files_, entry_, summary_.kept)
                                                  : history->after_own_undo(entry_, summary_.kept);
    if (!followed)
        boxes_.error(history_not_followed(entry_.path, followed));
}

void UndoCommands::undo_from(UndoSource source)
{
    RunLock lock;
    if (!take_lock(lock))
        return;
    summary_ = {};
    Outcome outcome = Outcome::Failed;
    int signal = 0;
    {
        // Only while the undo works; a signal during the done box ends the process as usual.
        SignalStops signal_stops;
        tie_ = choose_undo_files(source);
        struct Release {
            UndoCommands& undo;
            ~Release() { undo.release_history(); }
        } release{*this};
        if (tie_ == EntryTie::Nothing) {
            boxes_.error(std::string(kNothingToUndo) + "\n" + kHistoryEmpty);
        } else {
            outcome = undo_last_rename();
            follow_in_history();
        }
        signal = stop_signal();
    }
    lock.release();
    if (progress_)
        progress_->finished();
    if (signal != 0) {
        // A signal that came once the undo had ended stopped nothing: its result is told.
        if (outcome == Outcome::Stopped)
            tell(undo_stopped_by_signal(signal_name(signal),
                                        summary_.renamed_back + summary_.already_back + summary_.failed,
                                        summary_.pairs));
        else if (summary_.loaded)
            tell(undo_summary_line(summary_));
        if (end_process)
            end_process(exit_code_after_signals(0));
        return;
    }
    // Where nobody answers, "nothing to undo" has been said, once.
    if (summary_.loaded || !unattended)
        boxes_.done(summary_.loaded ? undo_summary_line(summary_) : std::string());
    controls_.reread_file_list();
}

void UndoCommands::convert_click()
{
    RunLock lock;
    if (!take_lock(lock))
        return;
    conversion_ = {};
    Outcome outcome;
    int signal = 0;
    {
        SignalStops signal_stops;
        outcome = convert_descriptions();
        if (outcome == Outcome::Done && choose_undo_files(UndoSource::LastProcess) == EntryTie::Same)
            if (const Status taken = history->take_description_copy(files_, entry_); !taken)
                boxes_.error(history_not_followed(entry_.path, taken));
        release_history();
        signal = stop_signal();
    }
    lock.release();
    if (progress_)
        progress_->finished();
    if (signal != 0) {
        tell(outcome == Outcome::Stopped ? conversion_stopped_by_signal(signal_name(signal))
                                         : conversion_summary_line(conversion_));
        if (end_process)
            end_process(exit_code_after_signals(0));
        return;
    }
    boxes_.done(conversion_summary_line(conversion_));
    controls_.reread_file_list();
}

void UndoCommands::settle_working_files()
{
    RunLock lock;
    if (lock.take(files_.lock_file_path))
        files_.settle_set_aside_files();
}

Outcome UndoCommands::load_undo_file()
{
    UndoPairs pairs;
    if (const Status read = read_undo_pairs(*undo_files_, pairs); !read) {
        if (unattended && read.error == ENOENT)
            boxes_.error(std::string(kNothingToUndo) + "\n" + no_undo_file(undo_files_->undo_file_path));
        else
            boxes_.error(failure_text(kCannotOpenUndoFile, undo_files_->undo_file_path, read));
        return Outcome::Failed;
    }
    if (pairs.size() == 0) {
        boxes_.error(kNothingToUndo);
        return Outcome::Failed;
    }
    undo_count = static_cast<int>(pairs.size());
    undo_head = pairs.head();
    across_folders = pairs.across_folders;
    undo_directory = std::move(pairs.directory);
    old_names = std::move(pairs.old_names);
    new_names = std::move(pairs.new_names);
    identities = std::move(pairs.identities);
    return Outcome::Done;
}

std::size_t UndoCommands::keep_pairs(const std::vector<char>& keep)
{
    std::string bytes = across_folders ? std::string(kFoldersUndoHeader) + "\r\n" : std::string();
    bytes += undo_directory + "\r\n";
    std::string identity_bytes;
    std::size_t kept = 0;
    for (int i = 0; i < undo_count; ++i) {
        if (!keep[static_cast<std::size_t>(i)])
            continue;
        ++kept;
        bytes.append(old_names[i]).append("\r\n").append(new_names[i]).append("\r\n");
        if (static_cast<std::size_t>(i) < identities.size())
            identity_bytes.append(identity_line(identities[i])).append("\r\n");
    }
    // The old identities go first and the new ones come after the undo file: no identities
    // of other pairs ever stand beside it. The journal goes last: until then it is tied to
    // the undo file as it was (the digest of other pairs differs).
    delete_file(undo_files_->identities_path);
    // Not kept: the whole undo file stays, and the journal says which pairs were undone.
    if (!save_file_atomically(undo_files_->undo_file_path, bytes, Links::Refuse).ok())
        return kept;
    if (!identity_bytes.empty())
        (void)save_file_atomically(undo_files_->identities_path, identity_bytes, Links::Refuse);
    delete_file(undo_files_->undo_journal_path);
    return kept;
}

void UndoCommands::free_undo_tables()
{
    std::vector<std::string>().swap(old_names);
    std::vector<std::string>().swap(new_names);
    std::vector<EntryIdentity>().swap(identities);
    undo_count = 0;
    directory_.close();
}

bool UndoCommands::enter_undo_directory()
{
    try {
        // An empty directory line would leave us in whatever directory is shown, and the
        // names would be renamed there.
        if (undo_directory.empty())
            throw InputOutputError(cannot_enter_text("", "the undo file names none"));
        // Entered once: the directory checked is the one every rename goes through, whatever
        // takes its path meanwhile.
        const Status opened = directory_.open(undo_directory);
        // The path may now name another directory (the one renamed, another made in its
        // place), or none: its files are none of the undo file's business.
        Status record;
        const DirectoryCheck check =
            check_directory_record(undo_files_->directory_record_path, undo_directory, directory_.fd(), record);
        if (check == DirectoryCheck::OtherDirectory || check == DirectoryCheck::Unreadable) {
            boxes_.error(std::string(kCannotUndo) + "\n" +
                         (check == DirectoryCheck::OtherDirectory ?
                              undo_directory_replaced(undo_directory) :
                              undo_files_->directory_record_path + ": " + record.reason()) +
                         kNothingChanged);
            free_undo_tables();
            return false;
        }
        if (!opened)
            throw InputOutputError(cannot_enter_text(undo_directory, std::strerror(opened.error)));
        controls_.set_directory(undo_directory);
        // The description file is read and written by its bare name: in the directory checked.
        if (fchdir(directory_.fd()) != 0)
            throw InputOutputError(cannot_enter_text(undo_directory, std::strerror(errno)));
        controls_.refresh_directory_controls();
    } catch (...) {
        free_undo_tables();
        throw;
    }
    return true;
}

PairTask UndoCommands::task_of(int i, const UndoJournal& journal, bool& new_name_taken,
                               const std::unordered_map<std::string_view, std::uint64_t>* listed) const
{
    new_name_taken = false;
    const std::string& from = new_names[i];
    const std::string& to = old_names[i];
    const std::size_t pair = static_cast<std::size_t>(i);
    if (across_folders && to == kFolderMadeMark) {
        if (!acceptable_path(from))
            return PairTask::Refused;
        const EntryIdentity identity = pair < identities.size() ? identities[pair] : EntryIdentity();
        const PairLook look = locate_made_folder(directory_.fd(), from, identity);
        return look.place == PairPlace::AtNewName ? PairTask::RemoveFolder : PairTask::Back;
    }
    if (from == to)
        return PairTask::Unchanged;
    if (across_folders ? !acceptable_path(from) || !acceptable_path(to) : !acceptable_name(from) || !acceptable_name(to))
        return PairTask::Refused;
    if (journal.mark(pair) == UndoJournal::Mark::Begun && !journal.uncertain(pair))
        return PairTask::Back;
    const EntryIdentity identity = pair < identities.size() ? identities[pair] : EntryIdentity();
    if (!identity.known())
        return PairTask::RenameBack;  // the rename back tells
    if (listed && !journal.uncertain(pair) && identity.device == directory_device_) {
        const auto found = listed->find(from);
        if (found != listed->end() && found->second != 0 && found->second == identity.inode)
            return PairTask::RenameBack;
    }
    const PairLook look = locate_pair_file(directory_.fd(), to, from, identity);
    new_name_taken = look.new_name_taken;
    switch (look.place) {
    case PairPlace::AtOldName: return PairTask::Back;
    case PairPlace::Elsewhere: return PairTask::Changed;
    case PairPlace::AtNewName:
    case PairPlace::Unknown: break;
    }
    return PairTask::RenameBack;
}

bool UndoCommands::plan_undo(std::vector<std::pair<int, PairTask>>& tasks, UndoSource source)
{
    tasks.clear();
    struct Release {
        UndoCommands& undo;
        ~Release() { undo.release_history(); }
    } release{*this};
    if (choose_undo_files(source) == EntryTie::Nothing) {
        boxes_.error(std::string(kNothingToUndo) + "\n" + kHistoryEmpty);
        return false;
    }
    if (load_undo_file() != Outcome::Done)
        return false;
    Status record;
    const Status opened = directory_.open(undo_directory);
    const DirectoryCheck check =
        check_directory_record(undo_files_->directory_record_path, undo_directory, directory_.fd(), record);
    if (!opened || check == DirectoryCheck::OtherDirectory || check == DirectoryCheck::Unreadable) {
        boxes_.error(std::string(kCannotUndo) + "\n" +
                     (check == DirectoryCheck::OtherDirectory ? undo_directory_replaced(undo_directory)
                      : !opened ? cannot_enter_text(undo_directory, opened.reason())
                                : undo_files_->directory_record_path + ": " + record.reason()) +
                     kNothingChanged);
        free_undo_tables();
        return false;
    }
    UndoJournal journal;
    journal.load(undo_files_->undo_journal_path, undo_file_digest(undo_head, old_names, new_names),
                 static_cast<std::size_t>(undo_count));
    bool new_name_taken = false;
    for (int i = undo_count - 1; i >= 0; --i)
        tasks.emplace_back(i, task_of(i, journal, new_name_taken));
    directory_.close();
    return true;
}

Outcome UndoCommands::undo_last_rename()
{
    if (load_undo_file() != Outcome::Done) {
        // An undo killed after it deleted the undo file left its companions: nothing uses
        // them any more.
        if (!path_taken(undo_files_->undo_file_path)) {
            delete_file(undo_files_->directory_record_path);
            delete_file(undo_files_->identities_path);
            delete_file(undo_files_->undo_journal_path);
        }
        return Outcome::Failed;
    }
    if (!enter_undo_directory())
        return Outcome::Failed;  // refused: the done box counts nothing
    summary_.loaded = true;
    summary_.pairs = static_cast<std::size_t>(undo_count);

    // The journal of an undo that was killed says which pairs it renamed back; this undo
    // writes its own progress there, ahead of each rename.
    UndoJournal journal;
    journal.load(undo_files_->undo_journal_path, undo_file_digest(undo_head, old_names, new_names),
                 static_cast<std::size_t>(undo_count));
    (void)journal.open(undo_files_->undo_journal_path);
    // The pairs not undone (failed, not reached), for the undo given again.
    std::vector<char> keep(static_cast<std::size_t>(undo_count), 0);
    // One reading of the directory tells where the files are as the undo begins: a look at
    // each file would cost a fifth of the renames (a call takes over a microsecond on virtual
    // machines). As long as every pair before was renamed back, each file has moved back
    // along its own renames, so the pair's file is under its new name now if it was then;
    // after a pair that could not be undone each file is looked at alone.
    std::unordered_map<std::string_view, std::uint64_t> listed;  // 0: no entry there
    if (!identities.empty()) {
        directory_device_ = look_at_entry(directory_.fd(), ".", true).identity.device;
        listed.reserve(new_names.size());
        for (const std::string& name : new_names)
            listed.emplace(name, 0);
        read_entries(directory_.fd(), [&](std::string_view name, const ListedEntry& entry) {
            const auto found = listed.find(name);
            if (found != listed.end())
                found->second = entry.inode;
        });
    }

    // The old names that another file holds: the file of a later pair whose new name is one
    // of them is not there.
    std::unordered_set<std::string> taken_old_names;
    std::vector<std::size_t> folders_left;  // made folders that were not empty

    // Pairs that fail alike, often thousands (a directory emptied by another program, old
    // names taken by new files): the first has its box, the others are told once, at the end.
    RepeatedFailure taken{kOldNameTaken, 0, {}};
    RepeatedFailure gone{kNewNameGone, 0, {}};
    RepeatedFailure changed{kFileChanged, 0, {}};
    RepeatedFailure refused{kNamesNoFileHas, 0, {}};
    const auto tell_repeated = [&] {
        for (RepeatedFailure* failure : {&taken, &gone, &changed, &refused})
            if (failure->count > 1)
                boxes_.error(failure->second_box + more_pairs_failed(failure->count - 2, failure->why));
    };
    const auto fail = [&](RepeatedFailure* repeated, const std::string& box) {
        ++summary_.failed;
        listed.clear();
        const std::size_t before = repeated ? repeated->count++ : 0;
        if (before == 0)
            boxes_.error(box);
        else if (before == 1)
            repeated->second_box = box;
    };
    // Pairs 0..last that the loop has not come to: kept where there is something to undo.
    const auto keep_the_rest = [&](int last) {
        for (int j = 0; j <= last; ++j) {
            const std::size_t pair = static_cast<std::size_t>(j);
            const bool back = journal.mark(pair) == UndoJournal::Mark::Begun && !journal.uncertain(pair);
            keep[pair] = old_names[j] != new_names[j] && !back;
        }
    };

    // Last pair first, so that a chain of renames frees each name before it is needed.
    const std::size_t total = static_cast<std::size_t>(undo_count);
    for (int i = undo_count - 1; i >= 0; --i) {
        const std::size_t done = total - static_cast<std::size_t>(i) - 1;
        if (stop_signal() || (progress_ && !progress_->keep_going(done, total))) {
            // The undo file keeps the pairs not yet undone: the undo given again starts
            // where this one stopped.
            keep_the_rest(i);
            journal.close();
            summary_.kept = keep_pairs(keep);
            summary_.stopped_by_user = true;
            if (!stop_signal())
                tell_repeated();
            free_undo_tables();
            return Outcome::Stopped;
        }
        const std::string& from = new_names[i];
        const std::string& to = old_names[i];
        bool new_name_taken = false;
        const PairTask task = task_of(i, journal, new_name_taken, listed.empty() ? nullptr : &listed);
        switch (task) {
        case PairTask::Unchanged:
            ++summary_.unchanged;
            continue;
        case PairTask::Refused:
            // Never made by a rename: passed over, not kept.
            fail(&refused, std::string(kDamagedPair) + "\n" + damaged_pair(from, to));
            continue;
        case PairTask::Back:
            ++summary_.already_back;
            continue;
        case PairTask::Changed:
            journal.failed(static_cast<std::size_t>(i));
            keep[static_cast<std::size_t>(i)] = 1;
            fail(new_name_taken ? &changed : &gone,
                 cannot_rename_back(from, to) + "\n" + (new_name_taken ? another_file_now(from) : kFileGone));
            continue;
        case PairTask::RemoveFolder:
            journal.began(static_cast<std::size_t>(i));
            if (const Status removed = remove_folder_beneath(directory_.fd(), from); removed) {
                ++summary_.folders_removed;
            } else if (removed.error == ENOTEMPTY || removed.error == EEXIST) {
                // Kept for the undo given again only where files wait to come out of it.
                if (summary_.folders_left++ == 0)
                    summary_.first_folder_left = from;
                folders_left.push_back(static_cast<std::size_t>(i));
            } else if (removed.error != ENOENT) {
                journal.failed(static_cast<std::size_t>(i));
                keep[static_cast<std::size_t>(i)] = 1;
                fail(nullptr, cannot_remove_folder(from) + "\n" + removed.reason());
            }
            continue;
        case PairTask::RenameBack: break;
        }
        journal.began(static_cast<std::size_t>(i));
        if (taken_old_names.count(from) != 0) {
            // Its new name is the old name of a pair whose file could not get it back: the
            // file there is the one that took it, not this pair's.
            journal.failed(static_cast<std::size_t>(i));
            keep[static_cast<std::size_t>(i)] = 1;
            fail(&changed, cannot_rename_back(from, to) + "\n" + another_file_now(from));
            continue;
        }
        Status moved = move_beneath(directory_.fd(), from, to);
        if (moved) {
            ++summary_.renamed_back;
            continue;
        }
        // Renamed back before (by an undo that was killed), or never renamed (the run was
        // killed between recording the pair and renaming): nothing to do, no box.
        const int here = directory_.fd();
        const auto exists = [here](const std::string& path) { return look_beneath(here, path, false).found(); };
        if (moved.error == ENOENT && !exists(from) && exists(to) && !directory_gone(here)) {
            ++summary_.already_back;
            continue;
        }
        journal.failed(static_cast<std::size_t>(i));
        keep[static_cast<std::size_t>(i)] = 1;
        if (hits_every_rename(moved, directory_.fd())) {
            tell_repeated();
            keep_the_rest(i - 1);
            journal.close();
            summary_.kept = keep_pairs(keep);
            boxes_.error(undo_stops(cannot_rename_back(from, to) + "\n" + moved.reason(), summary_.renamed_back));
            free_undo_tables();
            return Outcome::Failed;
        }
        if (moved.error == EEXIST)
            taken_old_names.insert(to);
        RepeatedFailure* repeated = moved.error == EEXIST                                   ? &taken
                                    : moved.error == ENOENT && !exists(from) ? &gone
                                                                                           : nullptr;
        fail(repeated, cannot_rename_back(from, to) + "\n" + moved.reason());
    }
    tell_repeated();
    journal.close();

    std::size_t left = 0;
    for (const char kept : keep)
        left += kept != 0;
    if (left > 0) {
        for (const std::size_t folder : folders_left)
            keep[folder] = 1;
        // The pairs not undone stay for the undo given again, with the description copy:
        // the undo that gives every name back puts it back.
        summary_.kept = keep_pairs(keep);
        free_undo_tables();
        return Outcome::Done;
    }

    bool keep_acdc_copy = false;
    if (file_exists(undo_files_->acdc_undo_file_path) &&
        (unattended ||
         boxes_.ask(kUndoDescriptionsTitle, kUndoDescriptionsQuestion, Buttons::YesNo) == Answer::Yes)) {
        // A copy that could not be put back is the only good one left: it stays.
        keep_acdc_copy = copy_file(boxes_, undo_files_->acdc_undo_file_path, Links::Refuse, kDescriptionFileName,
                                   Links::Follow) != Outcome::Done;
        summary_.descriptions_put_back = unattended && !keep_acdc_copy;
    }

    // The history's entry of the process goes before the undo file: an undo killed in between
    // leaves the undo file, which the undo given again finds renamed back whole, never an
    // entry that would send it to undo the process again.
    if (tie_ == EntryTie::Same) {
        tie_ = EntryTie::None;
        if (const Status removed = history->remove(entry_); !removed)
            boxes_.error(history_not_followed(entry_.path, removed));
    }
    // The undo file first: an undo file without its journal would be undone again whole.
    delete_file(undo_files_->undo_file_path);
    delete_file(undo_files_->directory_record_path);
    delete_file(undo_files_->identities_path);
    delete_file(undo_files_->undo_journal_path);
    if (!keep_acdc_copy)
        delete_file(undo_files_->acdc_undo_file_path);
    free_undo_tables();
    return Outcome::Done;
}

} // namespace nimbrel
