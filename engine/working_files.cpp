#include "working_files.h"

#include "platform/file_ops.h"
#include "platform/run_lock.h"

namespace nimbrel {

Status WorkingFiles::delete_all(long& holder) const
{
    RunLock lock;
    const Status taken = lock.take(lock_file_path);
    holder = lock.holder();
    if (!taken)
        return taken;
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
    delete_file(acdc_undo_file_path);
}

} // namespace nimbrel
