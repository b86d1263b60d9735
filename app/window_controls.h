#pragma once
// The main window's fields as the engine, the undo and the automation see them: read and
// set by control name. A field's change handler that fails while the program sets its
// text passes its error to the caller of set_text; while the user types, it is shown.
#include "engine/controls.h"
#include "engine/operations.h"
#include "platform/error_display.h"

#include <exception>
#include <functional>
#include <map>
#include <string>
#include <string_view>

class QLineEdit;

namespace nimbrel {

class MainWindow;
class MessageBoxes;

class WindowControls : public Controls {
public:
    WindowControls(MainWindow& window, MessageBoxes& boxes);

    std::string text(std::string_view control) const override;
    void set_text(std::string_view control, const std::string& text) override;
    int item_index(std::string_view control) const override;
    void set_item_index(std::string_view control, int index) override;
    bool is_checked(std::string_view control) const override;
    void set_checked(std::string_view control, bool checked) override;
    void set_spin_position(std::string_view control, int position) override;
    void start_timer(std::string_view control) override;
    std::string directory() const override;
    void set_directory(const std::string& path) override;
    void refresh_directory_controls() override;
    void reread_file_list() override;
    // The preview's typed names, which "Go !" of the Template page renames with.
    const NamesByHand& names_by_hand() const override { return names_by_hand_; }
    void set_names_by_hand(NamesByHand names) { names_by_hand_ = std::move(names); }
    // The files picked one by one that a rename process takes (the window shows them).
    std::shared_ptr<const PickedFiles> picked_files() const override;

private:
    void on_change(QLineEdit* field, std::function<void()> handler);
    void keep_in_range(const FieldDefinition& definition);

    MainWindow& window_;
    ErrorDisplay error_display_;
    // Each edit field's text as UTF-8, kept up to date by the field's textChanged. The
    // rename loop reads its fields once per name; this spares each read the lookup among
    // all controls and the conversion of the field's text.
    std::map<std::string, std::string, std::less<>> field_texts_;
    int setting_text_ = 0;
    std::exception_ptr pending_error_;
    NamesByHand names_by_hand_;
};

} // namespace nimbrel
