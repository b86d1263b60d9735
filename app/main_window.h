#pragma once
// The main window: the drive box, the directory and file lists, the pattern, the four
// operation pages with their Go buttons and timers, and the menu. It is the Controls
// through which the engine, the undo and the automation read and set its fields; the
// program's entry makes those parts and hands them to it.
#include "engine/controls.h"
#include "engine/fields.h"
#include "platform/error_display.h"
#include "gui/page_control.h"

#include <QMainWindow>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QLabel;
class QLineEdit;
class QTimer;
namespace nimbrel {

class AboutDialog;
class CharacterLimit;
class CommandLineAutomation;
class DirectoryList;
class DriveBox;
class FileList;
class MessageBoxes;
class PreviewWindow;
class RenameEngine;
class Session;
class SpinButton;
class UndoCommands;
struct WorkingFiles;

inline constexpr const char* kCloseTitle = "You have tried to end this application !";
inline constexpr const char* kCloseText = "This will also delete all undo-files. Do you wish to proceed ?";

// The parts the window works with, made by the program's entry.
struct WindowParts {
    Session& session;
    MessageBoxes& boxes;
    WorkingFiles& files;  // formed when the window is first shown
    std::function<std::vector<std::string>()> drive_roots;
    int progress_delay_ms = 500;  // how long a run works before its progress window shows
};

class MainWindow : public QMainWindow, public Controls {
    Q_OBJECT
public:
    MainWindow(const std::string& command_line, WindowParts parts);
    ~MainWindow() override;

    // The commands the window starts; set once, before the window is shown.
    void attach(RenameEngine& engine, UndoCommands& undo,
                CommandLineAutomation& automation);

    // Controls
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

    Session& session() { return session_; }
    const WorkingFiles& working_files() const { return files_; }

    // Every control, menu item and timer by its name (null when there is none).
    QObject* control(std::string_view name) const;
    template <class T>
    T* control_as(std::string_view name) const
    {
        return qobject_cast<T*>(control(name));
    }
    QLineEdit* edit(std::string_view name) const;
    SpinButton* spin(std::string_view name) const;
    QTimer* timer(std::string_view name) const;
    DriveBox* drive_box() const { return drive_box_; }
    DirectoryList* directory_list() const { return directory_list_; }
    FileList* file_list() const { return file_list_; }
    PageControl* pages() const { return pages_; }
    AboutDialog* about_dialog() const { return about_dialog_; }
    // Null until "Preview new names" is first chosen.
    PreviewWindow* preview_window() const { return preview_; }
    // The operation of the page in front.
    Operation operation_in_front() const;

    // The file list shows what the pattern takes.
    void pattern_changed();

signals:
    // A field, a choice, the pattern or the page in front changed.
    void fields_changed();
    // The directory shown changed, or its files may have (after a rename process or an undo).
    void files_changed();

public slots:
    void on_undo();
    void on_convert_description();
    void on_preview();
    void on_about();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void on_first_show();
    bool close_requested();

    template <class T>
    T* named(T* object, std::string_view name);
    QLabel* add_label(QWidget* parent, std::string_view name, const char* caption, int x, int y);
    QLineEdit* add_edit(QWidget* parent, const FieldDefinition& definition);
    void add_field(QWidget* page, const FieldDefinition& definition);
    void add_page(const OperationDefinition& operation);
    void build_controls();
    void build_menu();
    void set_tab_order();
    void fit_font();

    void on_change(QLineEdit* field, std::function<void()> handler);
    void keep_in_range(const FieldDefinition& definition);
    void go(const OperationDefinition& operation);
    void switch_to_root(const std::string& root);
    // The directory list shows `here`, the current directory, and the file list its files.
    void show_lists(const std::string& here);

    std::string command_line_;
    Session& session_;
    MessageBoxes& boxes_;
    WorkingFiles& files_;
    ErrorDisplay error_display_;
    std::function<std::vector<std::string>()> drive_roots_;
    int progress_delay_ms_;
    RenameEngine* engine_ = nullptr;
    UndoCommands* undo_ = nullptr;
    CommandLineAutomation* automation_ = nullptr;

    std::unordered_map<std::string, QObject*> named_;
    // Each edit field's text as UTF-8, kept up to date by the field's first textChanged
    // slot. The rename loop reads its fields once per name; this spares each read the
    // lookup among all controls and the conversion of the field's text.
    std::map<std::string, std::string, std::less<>> field_texts_;
    std::unordered_map<QLineEdit*, CharacterLimit*> limits_;
    std::vector<QLabel*> labels_;
    int setting_text_ = 0;
    std::exception_ptr pending_error_;
    bool shown_ = false;

    DriveBox* drive_box_ = nullptr;
    DirectoryList* directory_list_ = nullptr;
    FileList* file_list_ = nullptr;
    QLineEdit* pattern_ = nullptr;
    PageControl* pages_ = nullptr;
    AboutDialog* about_dialog_ = nullptr;
    PreviewWindow* preview_ = nullptr;
};

} // namespace nimbrel
