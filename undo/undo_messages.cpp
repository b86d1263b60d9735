#include "undo_messages.h"

#include "engine/messages.h"

namespace nimbrel {

std::string cannot_rename_back(const std::string& from, const std::string& to)
{
    return cannot_rename(from + " to " + to);
}

std::string save_failed(const SaveResult& saved, const char* cannot_open, const char* cannot_write,
                        const std::string& full_path)
{
    return std::string(saved.failed_at == SaveStep::Create ? cannot_open : cannot_write) + "\n" + full_path + ": " +
           saved.status.reason();
}

std::string undo_directory_replaced(const std::string& directory)
{
    return directory + " is no longer the directory in which the files were renamed (it was renamed or replaced)";
}

std::string undo_stops(const std::string& box, std::size_t renamed_back)
{
    return box + ": the undo stops here, " + files_phrase(renamed_back) +
           " got their names back. The undo file is kept, so the undo can be given again.";
}

} // namespace nimbrel
