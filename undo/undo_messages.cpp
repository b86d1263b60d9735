/*
 * Builds the texts of the undo's boxes, its listing and the done lines of the undo and the
 * description conversion from counts, names and statuses. Each function returns one string, with
 * counts worded through grouped or files_phrase. Endings such as pairs_kept and folders_not_empty
 * begin with "; " so that they can be appended to a done line.
 */
#include "undo_messages.h"

#include "engine/messages.h"

namespace nimbrel {

std::string cannot_rename_back(const std::string& from, const std::string& to)
{
    // The rename-back box is the engine's cannot_rename text, given both names joined by " to ".
    return cannot_rename(from + " to " + to);
}

std::string save_failed(const SaveResult& saved, const char* cannot_open, const char* cannot_write,
                        const std::string& full_path)
{
    // The step at which the save failed picks the first line: Create gives cannot_open, and any
    // other step gives cannot_write.
    return std::string(saved.failed_at == SaveStep::Create ? cannot_open : cannot_write) + "\n" + full_path + ": " +
           saved.status.reason();
}

std::string undo_directory_replaced(const std::string& directory)
{
    return directory + " is no longer the directory in which the files were renamed (it was renamed or replaced)";
}

std::string another_file_now(const std::string& new_name)
{
    return new_name + " is another file now than the one renamed";
}

std::string damaged_pair(const std::string& new_name, const std::string& old_name)
{
    return "\"" + new_name + "\" back to \"" + old_name +
           "\": a name is empty, \".\" or \"..\", or holds a \"/\"; the pair is passed over";
}

std::string pairs_kept(std::size_t kept)
{
    // A count of one reads "the pair"; any other count reads, for example, "the 150 pairs".
    return "; the undo file keeps the " + (kept == 1 ? std::string("pair") : grouped(kept) + " pairs") +
           " not undone, the undo given again does the rest";
}

std::string undo_plan_summary(std::size_t to_rename, std::size_t back, std::size_t unchanged, std::size_t failing,
                              const std::string& directory)
{
    // The count to rename back always comes first, and each other count is added only when above
    // zero, so (3, 0, 2, 0, "/x") gives "3 to rename back, 2 unchanged in /x".
    std::string line = grouped(to_rename) + " to rename back";
    if (back > 0)
        line += ", " + grouped(back) + " back already";
    if (unchanged > 0)
        line += ", " + grouped(unchanged) + " unchanged";
    if (failing > 0)
        line += ", " + grouped(failing) + " will fail";
    return line + " in " + directory;
}

std::string history_not_followed(const std::string& entry, const Status& status)
{
    return "The history could not follow the undo !\n" + entry + ": " + status.reason() +
           ". Its entry may offer to undo what is undone already; the undo checks each file first.";
}

std::string no_undo_file(const std::string& path) { return "there is no undo file (" + path + ")"; }

std::string undo_stops(const std::string& box, std::size_t renamed_back)
{
    // files_phrase words the number of files that got their names back.
    return box + ": the undo stops here, " + files_phrase(renamed_back) +
           " got their names back. The undo file is kept, so the undo can be given again.";
}

std::string folders_not_empty(std::size_t count, const std::string& first)
{
    // One folder is named alone; with three, the first is named with "and 2 more", the count less
    // the one named.
    return "; " + (count == 1 ? std::string("1 folder it made is not empty and stays (") + first + ")"
                              : grouped(count) + " folders it made are not empty and stay (" + first + " and " +
                                    grouped(count - 1) + " more)");
}

std::string cannot_remove_folder(const std::string& folder)
{
    return "Cannot remove the folder \"" + folder + "\" that the rename process made !";
}

} // namespace nimbrel
