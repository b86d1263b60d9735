#pragma once
// The main window: the drive box, the directory and file lists, the pattern, the operation
// pages made from the tables of operations and fields and their layout, and the menu. It shows the current
// directory and asks before it closes; what its fields, buttons and menu items do is
// wired by the program (WindowProgram).
#include "page_builder.h"

#include "gui/page_control.h"

#include "platform/error_display.h"

#include "platform/picked_files.h"

#include <QMainWindow>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QLabel;
class QLineEdit;
class QTimer;

namespace nimbrel {

class DirectoryList;
class DriveBox;
class FileList;
class MessageBoxes;
class Session;
class SpinButton;
struct WorkingFiles;

// The menu of the presets, beside Extra.
inline constexpr std::string_view kPresetsMenu = "presets_menu";

inline constexpr const char* kCloseTitle = "You have tried to end this application !";
inline constexpr const char* kCloseText = "This will also delete all undo-files. Do you wish to proceed ?";

// The parts the window works with, made by the program.
struct WindowParts {
    Session& session;
    MessageBoxes& boxes;
    WorkingFiles& files;  // formed when the window is first shown
    std::function<std::vector<std::string>()> drive_roots;
};

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(WindowParts parts);
    ~MainWindow() override;

    Session& session() { return session_; }
    const WorkingFiles& working_files() const { return files_; }

    // Every control, menu item and timer by its name (null when there is none).
    QObject* control(std::string_view name) const { return named_.find(name); }
    template <class T>
    T* control_as(std::string_view name) const
    {
        return named_.find_as<T>(name);
    }
    // The control of that name and kind; a name the window does not have is a
    // programming error (std::invalid_argument).
    QLineEdit* edit(std::string_view name) const;
    SpinButton* spin(std::string_view name) const;
    QTimer* timer(std::string_view name) const;
    template <class T>
    T* required(const char* kind, std::string_view name) const
    {
        return named_.required<T>(kind, name);
    }

    DriveBox* drive_box() const { return drive_box_; }
    DirectoryList* directory_list() const { return directory_list_; }
    FileList* file_list() const { return file_list_; }
    QLineEdit* pattern() const { return pattern_; }
    PageControl* pages() const { return pages_; }
    // The operation of the page in front.
    Operation operation_in_front() const;

    // The drive box and the lists show the process's current directory afresh.
    void show_current_directory();
    // Makes `path` the current directory and shows it; empty or the current one changes
    // nothing. Throws InputOutputError when it cannot be entered.
    void enter_directory(const std::string& path);
    // The file list reads the current directory again.
    void reread_files();
    // The file list shows what the pattern takes.
    void pattern_changed();
    // Files picked one by one (paths beneath the current directory, which is theirs): the
    // file list shows them and the pattern box `caption`, until the pattern is changed or
    // another directory is entered (then picked_dropped; the pattern it held comes back
    // with another directory).
    void show_picked(std::shared_ptr<const PickedFiles> files, const QString& caption);
    bool showing_picked() const { return picked_ != nullptr; }
    // The files picked one by one that the window shows; null where none are.
    const std::shared_ptr<const PickedFiles>& picked_files() const { return picked_; }
    // The pattern as typed: the pattern box, or what it held before the picked files.
    std::string pattern_typed() const;

signals:
    // A field, a choice, the pattern or the page in front changed.
    void fields_changed();
    // The directory shown changed, or its files may have (after a rename process or an undo).
    void files_changed();
    // The window is shown for the first time.
    void first_shown();
    // The close was confirmed: the window goes.
    void closing();
    // The picked files are no longer the window's: a pattern was typed or another
    // directory entered.
    void picked_dropped();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool close_requested();

    void build_controls();
    void build_menu();
    void fit_font();
    void switch_to_root(const std::string& root);
    // The directory list shows `here`, the current directory, and the file list its files.
    void show_lists(const std::string& here);
    void list_picked();
    void drop_picked(bool pattern_back);

    Session& session_;
    MessageBoxes& boxes_;
    WorkingFiles& files_;
    ErrorDisplay error_display_;
    std::function<std::vector<std::string>()> drive_roots_;
    bool shown_ = false;

    NamedControls named_;
    std::vector<QLabel*> labels_;
    DriveBox* drive_box_ = nullptr;
    DirectoryList* directory_list_ = nullptr;
    FileList* file_list_ = nullptr;
    QLineEdit* pattern_ = nullptr;
    PageControl* pages_ = nullptr;
    std::shared_ptr<const PickedFiles> picked_;
    QString picked_caption_;
    QString pattern_before_picked_;
};

} // namespace nimbrel
