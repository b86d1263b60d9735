#include "working_files.h"

#include "platform/file_ops.h"

namespace nimbrel {

void WorkingFiles::delete_all() const
{
    delete_undo_files();
    delete_file(temp_file_path);
}

void WorkingFiles::delete_undo_files() const
{
    delete_file(undo_file_path);
    delete_file(directory_record_path);
    delete_file(acdc_undo_file_path);
}

} // namespace nimbrel
