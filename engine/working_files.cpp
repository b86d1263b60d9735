#include "working_files.h"

#include "undo_log.h"
#include "undo_pairs.h"

#include "platform/file_ops.h"
#include "platform/run_lock.h"
#include "platform/text_stream.h"

#include <vector>

namespace nimbrel {

Status WorkingFiles::delete_all(long& holder) const
{
    RunLock lock;
    const Status taken = lock.take(lock_file_path);
    holder = lock.holder();
    if (!taken)
        return taken;
    drop_set_aside_files();
    delete_undo_files();
    delete_file(temp_file_path);
    return taken;
}

Status WorkingFiles::may_delete(long& holder) const
{
    RunLock lock;
    const Status taken = lock.take(lock_file_path);
    holder = lock.holder();
    return taken;
}

void WorkingFiles::delete_undo_files() const
{
    delete_file(undo_file_path);
    delete_file(directory_record_path);
    delete_file(identities_path);
    delete_file(undo_journal_path);
    delete_file(acdc_undo_file_path);
}

namespace {

// The files that go with the undo file, aside or not.
std::vector<const std::string*> companions(const WorkingFiles& files)
{
    return {&files.directory_record_path, &files.identities_path, &files.undo_journal_path,
            &files.acdc_undo_file_path};
}

// A companion kept aside takes its place again (the entry there, if any, goes first: some
// volumes mishandle a rename onto a taken name).
void move_back(const std::string& path)
{
    const std::string aside = WorkingFiles::set_aside_path(path);
    if (!path_taken(aside))
        return;
    delete_file(path);
    (void)move_path(aside, path);
}

// Whether the undo file of a killed process records a rename that happened. Each pair but
// the last was renamed (a pair is taken back when its rename fails); the last one, when it
// changes a name, is looked for in the directory recorded. Where that cannot be done, the
// rename is taken to have happened.
bool renamed_a_name(const WorkingFiles& files)
{
    UndoPairs pairs;
    if (!read_undo_pairs(files, pairs))
        return false;
    const std::size_t count = pairs.size();
    for (std::size_t i = 0; i + 1 < count; ++i)
        if (pairs.old_names[i] != pairs.new_names[i])
            return true;
    if (count == 0 || pairs.old_names.back() == pairs.new_names.back())
        return false;
    DirectoryHandle directory;
    Status why;
    if (!directory.open(pairs.directory) ||
        check_directory_record(files.directory_record_path, pairs.directory, directory.fd(), why) !=
            DirectoryCheck::Same)
        return true;
    const PairLook look =
        pairs.folder_made(count - 1)
            ? locate_made_folder(directory.fd(), pairs.new_names.back(), pairs.identity(count - 1))
            : locate_pair_file(directory.fd(), pairs.old_names.back(), pairs.new_names.back(), pairs.identity(count - 1));
    return look.place != PairPlace::AtOldName;
}

} // namespace

bool WorkingFiles::set_undo_files_aside() const
{
    settle_set_aside_files();
    if (!regular_file_at(undo_file_path)) {
        delete_undo_files();
        return false;
    }
    bool moved = true;
    for (const std::string* path : companions(*this)) {
        const std::string aside = set_aside_path(*path);
        delete_file(aside);
        if (path_taken(*path))
            moved = moved && move_path(*path, aside);
    }
    const std::string undo_aside = set_aside_path(undo_file_path);
    delete_file(undo_aside);
    if (moved && move_path(undo_file_path, undo_aside))
        return true;
    // Nothing can be kept aside here: the way back is given up, as it always was.
    for (const std::string* path : companions(*this))
        delete_file(set_aside_path(*path));
    delete_undo_files();
    return false;
}

void WorkingFiles::put_undo_files_back() const
{
    // The new process's companions that have none aside to replace them go first, while the
    // undo file aside still says that the files are aside.
    for (const std::string* path : companions(*this))
        if (!path_taken(set_aside_path(*path)))
            delete_file(*path);
    delete_file(undo_file_path);
    (void)move_path(set_aside_path(undo_file_path), undo_file_path);
    for (const std::string* path : companions(*this))
        move_back(*path);
}

void WorkingFiles::drop_set_aside_files() const
{
    for (const std::string* path : companions(*this))
        delete_file(set_aside_path(*path));
    delete_file(set_aside_path(undo_file_path));
}

void WorkingFiles::settle_set_aside_files() const
{
    if (!path_taken(set_aside_path(undo_file_path))) {
        // Killed while it set them aside or put them back: the undo file is in its place.
        for (const std::string* path : companions(*this))
            move_back(*path);
        return;
    }
    if (renamed_a_name(*this))
        drop_set_aside_files();
    else
        put_undo_files_back();
}

} // namespace nimbrel
