#pragma once
// The main window: the drive box, the directory and file lists, the pattern, the four
// operation pages with their Go buttons and timers, and the menu. It is the Controls
// through which the engine, the undo and the automation read and set its fields.
#include "automation/command_line.h"
#include "engine/controls.h"
#include "engine/rename_engine.h"
#include "engine/session.h"
#include "engine/working_files.h"
#include "platform/error_display.h"
#include "platform/message_box.h"
#include "undo/undo_commands.h"

#include <QMainWindow>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class Taboutfenster;

namespace nimbrel {
class CharacterLimit;
class DirectoryList;
class DriveBox;
class FileList;
class QtMessageBoxes;
class RadioGroup;
class SpinButton;
} // namespace nimbrel

inline constexpr const char* kCloseTitle = "You have tried to end this application !";
inline constexpr const char* kCloseText = "This will also delete all undo-files. Do you wish to proceed ?";

// What a test (or the program) may put in place of the real thing.
struct MainWindowHooks {
    nimbrel::MessageBoxes* boxes = nullptr;             // null: real QtMessageBoxes
    std::function<nimbrel::CalendarDate()> today;       // null: local_today
    std::function<void(int)> end_process;               // null: QCoreApplication::exit
    std::function<std::vector<std::string>()> drive_roots;  // null: QStorageInfo
};

class Thauptfenster : public QMainWindow, public nimbrel::Controls {
    Q_OBJECT
public:
    explicit Thauptfenster(const std::string& command_line, MainWindowHooks hooks = {});
    ~Thauptfenster() override;

    // nimbrel::Controls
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

    const std::string& command_line() const { return command_line_; }
    nimbrel::Session& session() { return session_; }
    nimbrel::RenameEngine& engine() { return *engine_; }
    nimbrel::UndoCommands& undo() { return *undo_; }
    const nimbrel::WorkingFiles& working_files() const { return files_; }
    nimbrel::MessageBoxes& boxes() { return *boxes_; }
    nimbrel::ErrorDisplay& error_display() { return error_display_; }

    // Every control, menu item and timer by its name (null when there is none).
    QObject* control(std::string_view name) const;
    template <class T>
    T* control_as(std::string_view name) const
    {
        return qobject_cast<T*>(control(name));
    }
    QLineEdit* edit(std::string_view name) const;
    nimbrel::SpinButton* spin(std::string_view name) const;
    nimbrel::RadioGroup* radio_group(std::string_view name) const;
    QTimer* timer(std::string_view name) const;
    nimbrel::DriveBox* drive_box() const { return laufwerk_; }
    nimbrel::DirectoryList* directory_list() const { return verzeichnis_; }
    nimbrel::FileList* file_list() const { return dateien_; }
    QTabWidget* pages() const { return funktionsseiten_; }
    Taboutfenster* about_dialog() const { return aboutfenster_; }

    // Change handlers of the number fields: keep the field within its limits. A field
    // that holds no number raises ConversionError and keeps its text.
    void anzahl_deleteChange();
    void position_deleteChange();
    void position_addChange();
    void digits_numberChange();
    void position_numberChange();
    void start_numberChange();
    // The file list shows what the pattern takes.
    void suchmusterChange();

public slots:
    void ok_deleteClick();
    void ok_addClick();
    void ok_numberClick();
    void ok_exchangeClick();
    void Undo1Click();
    void ConvertACDCdescription1Click();
    void AboutNimbrel1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormShow();
    bool FormCloseQuery();

    template <class T>
    T* named(T* object, const char* name);
    QLabel* add_label(QWidget* parent, const char* name, const char* caption, int x, int y);
    QLineEdit* add_edit(QWidget* parent, const char* name, const char* text, const QRect& place);
    nimbrel::SpinButton* add_spin(QWidget* parent, const char* name, QLineEdit* buddy, int minimum, int maximum,
                                  int position, const QRect& place);
    void add_notice(QWidget* page, const char* first_name, const char* second_name, const char* first_line,
                    const char* second_line, int x, int y, const QColor& colour);
    QPushButton* add_go_button(QWidget* page, const char* name, void (Thauptfenster::*click)());
    QTimer* add_timer(const char* name, void (Thauptfenster::*tick)());
    void build_controls();
    void build_menu();
    void set_tab_order();
    void choose_font();
    bool captions_fit() const;

    void on_change(QLineEdit* field, void (Thauptfenster::*handler)());
    void keep_in_range(std::string_view field);
    void go(QTimer* page_timer, nimbrel::Operation operation);
    void switch_to_root(const std::string& root);
    // The directory list shows `here`, the current directory, and the file list its files.
    void show_lists(const std::string& here);

    std::string command_line_;
    nimbrel::Session session_;
    nimbrel::WorkingFiles files_;
    std::unique_ptr<nimbrel::QtMessageBoxes> own_boxes_;
    nimbrel::MessageBoxes* boxes_;
    nimbrel::ErrorDisplay error_display_;
    std::function<std::vector<std::string>()> drive_roots_;
    std::unique_ptr<nimbrel::RenameEngine> engine_;
    std::unique_ptr<nimbrel::UndoCommands> undo_;
    std::unique_ptr<nimbrel::CommandLineAutomation> automation_;

    std::unordered_map<std::string, QObject*> named_;
    // Each edit field's text as UTF-8, kept up to date by the field's first textChanged
    // slot. The rename loop reads its fields once per name; this spares each read the
    // lookup among all controls and the conversion of the field's text.
    std::map<std::string, std::string, std::less<>> field_texts_;
    std::unordered_map<QLineEdit*, nimbrel::CharacterLimit*> limits_;
    std::vector<QLabel*> labels_;
    int setting_text_ = 0;
    std::exception_ptr pending_error_;
    bool shown_ = false;

    nimbrel::DriveBox* laufwerk_ = nullptr;
    nimbrel::DirectoryList* verzeichnis_ = nullptr;
    nimbrel::FileList* dateien_ = nullptr;
    QLineEdit* suchmuster_ = nullptr;
    QTabWidget* funktionsseiten_ = nullptr;
    QTimer* delete_timer_ = nullptr;
    QTimer* add_timer_ = nullptr;
    QTimer* number_timer_ = nullptr;
    QTimer* exchange_timer_ = nullptr;
    Taboutfenster* aboutfenster_ = nullptr;
};
