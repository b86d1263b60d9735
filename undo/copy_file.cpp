#include "undo_commands.h"

#include "undo_messages.h"

#include "engine/messages.h"

#include "platform/whole_file.h"

#include <cerrno>

namespace nimbrel {

bool read_copy_source(MessageBoxes& boxes, const std::string& source, Links links, std::string& bytes)
{
    const Status read = read_file_bytes(source, bytes, links);
    if (read.ok())
        return true;
    boxes.error(failure_text(kCannotOpenSource, full_path(source), read));
    return false;
}

bool write_copy(MessageBoxes& boxes, std::string_view bytes, const std::string& destination, Links links)
{
    // A copy that did not reach the disk must not pass for one: the description file is only
    // changed once its copy is safe, and a cut copy must never be put back.
    const SaveResult saved = save_file_atomically(destination, bytes, links);
    if (saved.ok())
        return true;
    boxes.error(save_failed(saved, kCannotOpenDestination, kCannotWriteDestination, full_path(destination)));
    return false;
}

Outcome copy_file(MessageBoxes& boxes, const std::string& source, Links source_links, const std::string& destination,
                  Links destination_links)
{
    std::string bytes;
    return read_copy_source(boxes, source, source_links, bytes) &&
                   write_copy(boxes, bytes, destination, destination_links)
               ? Outcome::Done
               : Outcome::Failed;
}

} // namespace nimbrel
