#pragma once
// The window's Presets menu: the page in front saved under a name, a preset applied to its
// page (brought in front); and the folder, page and pattern the window showed when it last
// closed, which a start from the desktop menu (--restore) brings back.
#include "automation/command_line.h"
#include "automation/presets.h"
#include "engine/operations.h"
#include "platform/error_display.h"
#include "platform/status.h"

#include <QObject>
#include <functional>
#include <string>
#include <string_view>

class QMenu;

namespace nimbrel {

class MainWindow;
class MessageBoxes;

struct LastWindow {
    std::string folder;
    Operation operation = Operation::Exchange;
    std::string pattern;
};

inline constexpr const char* kLastWindowFile = "last-window";

// The last window kept in the user's state folder; false when there is none (never closed,
// or a file that holds none).
bool read_last_window(LastWindow& last);
[[nodiscard]] Status save_last_window(const LastWindow& last);

struct ProgramOptions;
// For a start with --restore and neither a folder nor an argument string: enters the last
// window's folder and gives `last`, for restore() once the window is made. False (nothing
// changed) for any other start, or when there is no last window or its folder cannot be
// entered: the window opens as a plain start opens it.
bool enter_last_window(const ProgramOptions& options, LastWindow& last);

inline constexpr std::string_view kSavePresetItem = "save_preset_item";
inline constexpr std::string_view kPresetNameDialog = "preset_name_dialog";
inline constexpr const char* kSavePresetCaption = "&Save the page as a preset...";
inline constexpr const char* kCannotSavePreset = "Cannot save the preset !";

class WindowPresets : public QObject {
public:
    WindowPresets(MainWindow& window, Controls& controls, MessageBoxes& boxes, std::function<CalendarDate()> today);

    // The window on `last`'s page and pattern; its folder was entered before the window was made.
    void restore(const LastWindow& last);
    // What the window shows now, as restore() brings it back.
    LastWindow showing() const;

    // Saves the page in front as the preset `name` (the name dialog's answer); false, with
    // its box, when it cannot be saved.
    bool save_page(const std::string& name);
    // Brings the preset's page in front and sets its fields; false when `text` is none.
    bool apply(const std::string& text);

private:
    void fill_menu();
    void ask_and_save();

    MainWindow& window_;
    Controls& controls_;
    MessageBoxes& boxes_;
    std::function<CalendarDate()> today_;
    ErrorDisplay error_display_;
    QMenu* menu_ = nullptr;
};

} // namespace nimbrel
