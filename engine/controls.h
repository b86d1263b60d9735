#pragma once
// What the engine, the undo and the automation need of the main window: its fields,
// read and set by control name at the moment they are needed. WindowControls implements
// it for the Qt window; tests implement it with a table of values.
#include "names_by_hand.h"

#include "platform/picked_files.h"

#include <memory>

#include <string>
#include <string_view>

namespace nimbrel {

class Controls {
public:
    virtual ~Controls() = default;

    // Edit fields (UTF-8 text). set_text runs the field's change handler, which may
    // throw ConversionError, exactly as typing would.
    virtual std::string text(std::string_view control) const = 0;
    virtual void set_text(std::string_view control, const std::string& text) = 0;

    // Radio groups and choice boxes: index of the selected item.
    virtual int item_index(std::string_view control) const = 0;
    virtual void set_item_index(std::string_view control, int index) = 0;

    // Check boxes.
    virtual bool is_checked(std::string_view control) const = 0;
    virtual void set_checked(std::string_view control, bool checked) = 0;

    // Spin buttons.
    virtual void set_spin_position(std::string_view control, int position) = 0;

    // Timers ("..._timer").
    virtual void start_timer(std::string_view control) = 0;

    // Directory list `verzeichnis`: full path of the directory it shows, which is the
    // process's current directory.
    virtual std::string directory() const = 0;
    // Makes `path` the shown and current directory; relative to the current directory;
    // empty or the shown one changes nothing. Throws InputOutputError when it cannot be
    // entered, and then nothing changes.
    virtual void set_directory(const std::string& path) = 0;

    // New names typed by hand (the preview's cells), which the Template page's planner
    // applies; none unless the window or a run sets them.
    virtual const NamesByHand& names_by_hand() const
    {
        static const NamesByHand none;
        return none;
    }

    // Files picked one by one, which a rename process takes in place of the pattern's, each
    // in its own folder beneath the directory (which is theirs); null where none are.
    virtual std::shared_ptr<const PickedFiles> picked_files() const { return nullptr; }

    // Repaint the drive box, rebuild the directory list, re-read the file list.
    virtual void refresh_directory_controls() = 0;
    // Make the file list `dateien` read the current directory again.
    virtual void reread_file_list() = 0;
};

} // namespace nimbrel
