/*
 * Keeps the last window's folder, page letter and pattern as three lines in the user's state
 * folder. At start, enter_last_window decides whether to use that file and enters its folder
 * before the window exists; WindowPresets::restore later sets the page and pattern. WindowPresets
 * builds the Presets menu anew from read_presets each time it opens. The menu holds the save item,
 * which asks for a name, and one item per preset, which applies that preset's text to its page.
 */
#include "window_presets.h"

#include "main_window.h"

#include "automation/program_options.h"
#include "engine/controls.h"
#include "platform/errors.h"
#include "platform/file_ops.h"
#include "platform/message_box.h"
#include "platform/user_folders.h"
#include "platform/whole_file.h"

#include <QAction>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>

#include <cerrno>
#include <cstdio>

namespace nimbrel {

namespace {

// `make` is passed to user_folder. The folder's status goes out through `status`, and an empty
// path comes back when there is no folder.
std::string last_window_path(bool make, Status& status)
{
    const UserFolderPath folder = user_folder(UserFolder::State, make);
    status = folder.status;
    return folder.path.empty() ? std::string() : folder.path + kLastWindowFile;
}

QString text_of(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A menu item's text as it is written: an & in a preset's name or a path marks no letter.
QString menu_text(const std::string& text) { return text_of(text).replace('&', "&&"); }

} // namespace

// Three lines: the folder, the letter of the page's operation, the pattern.
bool read_last_window(LastWindow& last)
{
    Status status;
    const std::string path = last_window_path(false, status);
    std::string bytes;
    if (!status || !read_file_bytes(path, bytes, Links::Follow))
        return false;
    std::vector<std::string> lines;
    // A final line break adds no empty line, and a last line without one runs to the end of the
    // bytes. For example, "f\nR\n\n" gives the three lines "f", "R" and "", an empty pattern,
    // while "f\nR\n" gives only two and is refused.
    for (std::size_t start = 0; start < bytes.size();) {
        const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
        lines.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    // The folder must not be empty, and the page is given by exactly one letter.
    if (lines.size() != 3 || lines[0].empty() || lines[1].size() != 1)
        return false;
    // A letter that names no operation makes the file hold no last window.
    const OperationDefinition* operation = operation_of_letter(lines[1][0]);
    if (!operation)
        return false;
    last = {lines[0], operation->operation, lines[2]};
    return true;
}

Status save_last_window(const LastWindow& last)
{
    // A line break inside either value would shift the three-line layout that read_last_window
    // expects.
    if (last.folder.find('\n') != std::string::npos || last.pattern.find('\n') != std::string::npos)
        return Status::failure(EINVAL, "a line break in the folder's path or the pattern");
    Status status;
    // Here the state folder is made if it is missing, unlike when the file is read.
    const std::string path = last_window_path(true, status);
    if (!status)
        return status;
    // The pattern always ends with a line break, so an empty pattern is still written as its own
    // third line.
    const std::string bytes =
        last.folder + "\n" + operation_definition(last.operation).letter + "\n" + last.pattern + "\n";
    return save_file_atomically(path, bytes, Links::Follow).status;
}

bool enter_last_window(const ProgramOptions& options, LastWindow& last)
{
    if (!options.restore || !options.folder.empty() || !options.argument_string.empty() || !read_last_window(last))
        return false;
    // With picked files, the folder is not entered; the page and pattern are still restored.
    if (!options.picked.empty())
        return true;  // the page and pattern; the picked files' own folder
    try {
        change_directory(last.folder);
    } catch (const PlatformError& error) {
        std::fprintf(stderr, "nimbrel: %s\n", error.what());
        // `last` is already filled at this point, but the caller restores only on true, so the
        // window opens as a plain start.
        return false;
    }
    return true;
}

WindowPresets::WindowPresets(MainWindow& window, Controls& controls, MessageBoxes& boxes,
                             std::function<CalendarDate()> today)
    : QObject(&window), window_(window), controls_(controls), boxes_(boxes), today_(std::move(today)),
      error_display_(boxes)
{
    menu_ = window.required<QMenu>("menu", kPresetsMenu);
    // The menu is rebuilt each time it opens, so presets saved since the last fill appear.
    QObject::connect(menu_, &QMenu::aboutToShow, this, [this] { fill_menu(); });
    // It is filled once now as well, so its items exist before it is first opened.
    fill_menu();
}

void WindowPresets::fill_menu()
{
    // QMenu::clear deletes the actions the menu owns, and their connections go with them.
    menu_->clear();
    QAction* save = menu_->addAction(kSavePresetCaption);
    save->setObjectName(QString::fromUtf8(kSavePresetItem.data(), static_cast<qsizetype>(kSavePresetItem.size())));
    QObject::connect(save, &QAction::triggered, this, [this] { ask_and_save(); });
    menu_->addSeparator();
    const PresetsRead read = read_presets();
    if (!read.status) {
        // When the presets cannot be read, the menu shows one disabled line naming the path and
        // reason, and lists no preset; the save item stays usable.
        menu_->addAction(menu_text("cannot read " + read.path + ": " + read.status.reason()))->setEnabled(false);
        return;
    }
    if (read.presets.empty())
        menu_->addAction("No preset saved yet")->setEnabled(false);
    for (const Preset& preset : read.presets) {
        const OperationDefinition* operation = preset_operation(preset.text);
        const std::string page = operation ? std::string(operation->caption) : std::string("no preset");
        QAction* item = menu_->addAction(menu_text(preset.name + " (" + page + ")"));
        // A preset whose text names no operation is listed under "no preset" and cannot be picked.
        item->setEnabled(operation != nullptr);
        // The text is copied into the lambda because `read` and its presets end with this call.
        const std::string text = preset.text;
        QObject::connect(item, &QAction::triggered, this, [this, text] { apply(text); });
    }
}

void WindowPresets::ask_and_save()
{
    QInputDialog dialog(&window_);
    dialog.setObjectName(QString::fromUtf8(kPresetNameDialog.data(), static_cast<qsizetype>(kPresetNameDialog.size())));
    dialog.setWindowTitle("Save the page as a preset");
    dialog.setLabelText(text_of("Name of the preset for the page \"" +
                                std::string(operation_definition(window_.operation_in_front()).caption) + "\":"));
    dialog.setTextValue(QString());
    // Cancel saves nothing. An accepted name, even an empty one, goes to save_page, where
    // preset_refusal judges it.
    if (dialog.exec() != QDialog::Accepted)
        return;
    save_page(dialog.textValue().toStdString());
}

bool WindowPresets::save_page(const std::string& name)
{
    const std::string text = page_preset(controls_, window_.operation_in_front());
    // A refusal skips the save. Either the refusal or the save's failure reason ends up in a
    // single box under kCannotSavePreset.
    std::string why = preset_refusal(name, text);
    if (why.empty()) {
        if (const Status saved = save_preset({name, text}); !saved)
            why = saved.reason();
    }
    if (!why.empty()) {
        boxes_.error(std::string(kCannotSavePreset) + "\n" + why);
        return false;
    }
    return true;
}

bool WindowPresets::apply(const std::string& text)
{
    const OperationDefinition* operation = preset_operation(text);
    // A text with no operation leaves the page in front unchanged.
    if (!operation)
        return false;
    // The preset's page is brought in front before its fields are set.
    window_.pages()->setCurrentIndex(page_index(operation->operation));
    // An error from apply_preset is shown by the error display, and the guard's result is
    // returned.
    return error_display_.guard([&] { apply_preset(controls_, text, today_()); });
}

void WindowPresets::restore(const LastWindow& last)
{
    window_.pages()->setCurrentIndex(page_index(last.operation));
    // The pattern goes through set_text, so its change handler runs, and a handler error is thrown
    // to the caller of restore.
    controls_.set_text(control::search_pattern, last.pattern);
}

LastWindow WindowPresets::showing() const
{
    // pattern_typed is used because, with files picked, the pattern box shows their count rather
    // than the typed pattern.
    return {current_directory(), window_.operation_in_front(), window_.pattern_typed()};
}

} // namespace nimbrel
