#pragma once
// The fields of the window without a window: every field of the table with its value,
// kept within its bounds as the window's change handlers keep it. A run without a display
// works on them; tests start from them.
#include "controls.h"
#include "fields.h"

#include <map>
#include <string>
#include <vector>

namespace nimbrel {

class FieldValues : public Controls {
public:
    // Every field at its start value.
    FieldValues();
    // Every field as `controls` holds it now: a copy of the window's fields that another
    // thread may read while the window changes.
    static FieldValues copy_of(const Controls& controls);

    std::string text(std::string_view control) const override;
    // A number field is brought within its bounds; text that is no whole number is kept
    // and raises ConversionError, as the window's change handler does.
    void set_text(std::string_view control, const std::string& text) override;
    int item_index(std::string_view control) const override;
    void set_item_index(std::string_view control, int index) override;
    bool is_checked(std::string_view control) const override;
    void set_checked(std::string_view control, bool checked) override;
    void set_spin_position(std::string_view control, int position) override;
    void start_timer(std::string_view control) override;
    // The process's current directory; set_directory enters one (InputOutputError).
    std::string directory() const override;
    void set_directory(const std::string& path) override;
    void refresh_directory_controls() override {}
    void reread_file_list() override {}
    const NamesByHand& names_by_hand() const override { return by_hand; }
    std::shared_ptr<const PickedFiles> picked_files() const override { return picked; }

    std::map<std::string, std::string, std::less<>> texts;
    std::map<std::string, int, std::less<>> items;
    std::map<std::string, bool, std::less<>> checks;
    std::map<std::string, int, std::less<>> spins;  // positions set, by spin button
    std::vector<std::string> started_timers;
    NamesByHand by_hand;
    std::shared_ptr<const PickedFiles> picked;
};

} // namespace nimbrel
