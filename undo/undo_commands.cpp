#include "undo_commands.h"

#include "platform/errors.h"
#include "platform/file_ops.h"
#include "platform/text_stream.h"

#include <cerrno>


namespace nimbrel {

UndoCommands::UndoCommands(Controls& controls, MessageBoxes& boxes, const WorkingFiles& files)
    : controls_(controls), boxes_(boxes), files_(files)
{
}

void UndoCommands::undo_click()
{
    undo_last_rename();
    boxes_.done();
    controls_.reread_file_list();
}

void UndoCommands::convert_click()
{
    convert_descriptions();
    boxes_.done();
    controls_.reread_file_list();
}

int UndoCommands::load_undo_file()
{
    std::vector<std::string> lines;
    if (const Status read = read_text_lines(files_.undo_file_path, lines); !read) {
        // No undo file is the usual case and needs no more words; any other cause does.
        boxes_.error(read.error == ENOENT ? "Cannot open undofile !"
                                          : "Cannot open undofile !\n" + files_.undo_file_path + ": " + read.reason());
        return 0;
    }
    const long after_directory = static_cast<long>(lines.size()) - 1;
    if (after_directory < 2) {
        boxes_.error("Nothing to undo !");
        return 0;
    }
    undo_count = static_cast<int>(after_directory / 2);
    undo_directory = lines[0];
    old_names.assign(undo_count, std::string());
    new_names.assign(undo_count, std::string());
    for (int i = 0; i < undo_count; ++i) {
        old_names[i] = std::move(lines[1 + 2 * i]);
        new_names[i] = std::move(lines[2 + 2 * i]);
    }
    return 1;
}

void UndoCommands::free_undo_tables()
{
    std::vector<std::string>().swap(old_names);
    std::vector<std::string>().swap(new_names);
    undo_count = 0;
}

void UndoCommands::enter_undo_directory()
{
    try {
        // An empty directory line would leave us in whatever directory is shown, and the
        // names would be renamed there.
        if (undo_directory.empty())
            throw InputOutputError("Cannot enter the directory \"\": the undo file names none");
        controls_.set_directory(undo_directory);
        controls_.refresh_directory_controls();
    } catch (...) {
        free_undo_tables();
        throw;
    }
}

int UndoCommands::undo_last_rename()
{
    if (!load_undo_file())
        return 0;
    enter_undo_directory();

    // Last pair first, so that a chain of renames frees each name before it is needed.
    for (int i = undo_count - 1; i >= 0; --i) {
        if (!move_file(new_names[i], old_names[i]).ok())
            boxes_.error("Cannot rename " + new_names[i] + " to " + old_names[i] +
                         ", perhaps the file is opened by another application !");
    }

    if (file_exists(files_.acdc_undo_file_path) &&
        boxes_.ask("Request", "Do you wish to undo the ACDC-filedescriptions, too ?", Buttons::YesNo) ==
            Answer::Yes)
        copy_file(boxes_, files_.acdc_undo_file_path, Links::Refuse, kDescriptionFileName, Links::Follow);

    delete_file(files_.undo_file_path);
    delete_file(files_.acdc_undo_file_path);
    free_undo_tables();
    return 1;
}

} // namespace nimbrel
