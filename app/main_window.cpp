#include "main_window.h"

#include "about_dialog.h"
#include "preview_window.h"

#include "automation/command_line.h"
#include "engine/rename_engine.h"
#include "engine/session.h"
#include "engine/working_files.h"
#include "platform/dir_search.h"
#include "platform/errors.h"
#include "platform/file_ops.h"
#include "platform/message_box.h"
#include "platform/temp_dir.h"
#include "gui/caption_fit.h"
#include "gui/character_limit.h"
#include "gui/directory_list.h"
#include "gui/drive_box.h"
#include "gui/file_list.h"
#include "gui/progress_window.h"
#include "gui/radio_group.h"
#include "gui/readable_text.h"
#include "gui/spin_button.h"
#include "gui/window_placement.h"
#include "undo/undo_commands.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <stdexcept>

namespace nimbrel {

namespace {

constexpr int kClientWidth = 736;
constexpr int kClientHeight = 522;
constexpr int kTimerIntervalMs = 10;
constexpr int kLineEditMargin = 2;  // QLineEdit's fixed inner margin on either side

const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);

// The captions of a page that are no fields: labels, and the two-line notice in red
// (the extension stays) or green (the extension may change). A label beside a field
// names it for screen readers.
struct Label {
    const char* name;
    const char* caption;
    int x;
    int y;
    std::string_view names = {};
};
struct PageText {
    Page page;
    std::vector<Label> labels;
    Label notice_first;
    Label notice_second;
    bool green;
};

const std::vector<PageText>& page_texts()
{
    static const char* const kKeeps1 = "This function does't change or count";
    static const char* const kKeeps2 = "the filename extension (.jpg, .bmp ...) !";
    static const std::vector<PageText> table = {
        {Page::Delete,
         {{"Label2", "Start with character number:", 8, 12, control::position_delete},
          {"Label1", "Number of characters to remove:", 185, 12, control::anzahl_delete}},
         {"Label12", kKeeps1, 8, 176},
         {"Label13", kKeeps2, 8, 192},
         false},
        {Page::Add,
         {{"Label3", "Charakters to add:", 8, 24, control::text_add},
          {"Label4", "Add after character:", 8, 80, control::position_add}},
         {"Label14", kKeeps1, 160, 104},
         {"Label15", kKeeps2, 160, 120},
         false},
        {Page::Number,
         {{"Label7", "Digits", 16, 8, control::digits_number},
          {"Label9", "1, 01, 001...", 72, 36},
          {"Label8", "Add after character:", 16, 80, control::position_number},
          {"Label10", "Number to start with", 192, 68, control::start_number}},
         {"Label16", kKeeps1, 160, 136},
         {"Label17", kKeeps2, 160, 152},
         false},
        {Page::Exchange,
         {{"Label5", "Exchange:", 8, 8, control::text_exchange}, {"Label6", "With:", 8, 72, control::with_exchange}},
         {"Label18", "This function can change the file-", 160, 104},
         {"Label19", "name extension (.jpg, .bmp ...) !", 160, 120},
         true},
    };
    return table;
}

QRect rect_of(const Place& place) { return QRect(place.x, place.y, place.width, place.height); }

std::invalid_argument no_such(const char* kind, std::string_view name)
{
    return std::invalid_argument(std::string("the main window has no ") + kind + " '" + std::string(name) + "'");
}

// The control of that name and kind; a name the window does not have is a programming error.
template <class T>
T* required(const MainWindow& window, const char* kind, std::string_view name)
{
    if (T* control = window.control_as<T>(name))
        return control;
    throw no_such(kind, name);
}

} // namespace

MainWindow::MainWindow(const std::string& command_line, WindowParts parts)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      command_line_(command_line),
      session_(parts.session),
      boxes_(parts.boxes),
      files_(parts.files),
      error_display_(parts.boxes),
      drive_roots_(parts.drive_roots ? std::move(parts.drive_roots)
                                     : std::function<std::vector<std::string>()>([] { return mounted_roots(); })),
      progress_delay_ms_(parts.progress_delay_ms)
{
    setObjectName(QString::fromUtf8(control::main_window.data(), control::main_window.size()));
    setWindowTitle("Brasquil's Nimbrel 1.2");

    build_controls();
    build_menu();
    set_tab_order();
    fit_font();

    // The client area keeps its size; the menu bar comes on top of it.
    ensurePolished();
    adjustSize();
    setFixedSize(size());

    about_dialog_ = new AboutDialog(this);
    about_dialog_->setFont(font());
}

MainWindow::~MainWindow() = default;

void MainWindow::attach(RenameEngine& engine, UndoCommands& undo, CommandLineAutomation& automation)
{
    engine_ = &engine;
    undo_ = &undo;
    automation_ = &automation;
}

// ---------------------------------------------------------------------------------
// Building

template <class T>
T* MainWindow::named(T* object, std::string_view name)
{
    object->setObjectName(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    named_.emplace(std::string(name), object);
    return object;
}

QLabel* MainWindow::add_label(QWidget* parent, std::string_view name, const char* caption, int x, int y)
{
    auto* label = named(new QLabel(caption, parent), name);
    label->move(x, y);
    labels_.push_back(label);
    return label;
}

QLineEdit* MainWindow::add_edit(QWidget* parent, const FieldDefinition& definition)
{
    auto* field =
        named(new QLineEdit(QString::fromUtf8(definition.start_text.data(), definition.start_text.size()), parent),
              definition.name);
    field->setGeometry(rect_of(definition.place));
    std::string& mirror = field_texts_[std::string(definition.name)];
    mirror = field->text().toStdString();
    connect(field, &QLineEdit::textChanged, this, [&mirror](const QString& now) { mirror = now.toStdString(); });
    connect(field, &QLineEdit::textChanged, this, &MainWindow::fields_changed);
    return field;
}

void MainWindow::add_field(QWidget* page, const FieldDefinition& definition)
{
    const auto items = [&definition] {
        QStringList list;
        for (std::string_view item : definition.items)
            list.append(QString::fromUtf8(item.data(), static_cast<qsizetype>(item.size())));
        return list;
    };
    const QString caption =
        QString::fromUtf8(definition.caption.data(), static_cast<qsizetype>(definition.caption.size()));
    switch (definition.kind) {
    case FieldKind::Text: {
        QLineEdit* field = add_edit(page, definition);
        if (definition.upper > 0)
            limits_.emplace(field, new CharacterLimit(field, definition.upper));
        break;
    }
    case FieldKind::Number: {
        QLineEdit* field = add_edit(page, definition);
        auto* spin =
            named(new SpinButton(field, definition.spin.lower, definition.spin.upper, field->text().toInt(), page),
                  definition.spin.name);
        // The number fields are narrow: give their digits the field's inner margin too.
        field->setTextMargins(1 - kLineEditMargin, 0, -kLineEditMargin, 0);
        spin->setGeometry(rect_of(definition.spin.place));
        break;
    }
    case FieldKind::Radio: {
        auto* group = named(new RadioGroup(caption, items(), definition.start_item, page), definition.name);
        group->setGeometry(rect_of(definition.place));
        for (int i = 0; i < group->count(); ++i)
            connect(group->item(i), &QRadioButton::toggled, this, &MainWindow::fields_changed);
        break;
    }
    case FieldKind::Check: {
        auto* box = named(new QCheckBox(caption, page), definition.name);
        box->setChecked(definition.start_checked);
        box->setGeometry(rect_of(definition.place));
        connect(box, &QCheckBox::toggled, this, &MainWindow::fields_changed);
        break;
    }
    }
}

void MainWindow::add_page(const OperationDefinition& operation)
{
    auto* page = named(new QWidget, operation.page_name);
    const QString caption = QString::fromUtf8(operation.caption.data(), operation.caption.size());
    pages_->addTab(page, caption);

    std::vector<std::pair<QLabel*, std::string_view>> field_labels;
    QString notice;
    for (const PageText& texts : page_texts()) {
        if (texts.page != operation.page)
            continue;
        for (const Label& label : texts.labels) {
            QLabel* shown = add_label(page, label.name, label.caption, label.x, label.y);
            if (!label.names.empty())
                field_labels.emplace_back(shown, label.names);
        }
        for (const Label& line : {texts.notice_first, texts.notice_second}) {
            show_readable(add_label(page, line.name, line.caption, line.x, line.y), texts.green ? kGreen : kRed);
            // One sentence for screen readers: "file-" and "name" make one word again.
            if (!notice.isEmpty() && !notice.endsWith('-'))
                notice += ' ';
            notice += line.caption;
        }
    }
    for (const FieldDefinition& definition : fields())
        if (definition.page == operation.page)
            add_field(page, definition);
    for (const auto& [label, field] : field_labels)
        label->setBuddy(required<QWidget>(*this, "field", field));

    auto* button = named(new QPushButton("Go !", page), operation.go_button);
    button->setGeometry(232, 176, 89, 33);
    // Return presses it as Space does: the window is no dialog that would do so for it.
    button->setAutoDefault(true);
    button->setAccessibleName("Go ! " + caption);
    button->setAccessibleDescription(notice);
    connect(button, &QPushButton::clicked, this, [this, &operation] { go(operation); });

    auto* timer = named(new QTimer(this), operation.timer);
    timer->setInterval(kTimerIntervalMs);
    connect(timer, &QTimer::timeout, this, [this, &operation] { go(operation); });
}

void MainWindow::on_change(QLineEdit* field, std::function<void()> handler)
{
    connect(field, &QLineEdit::textChanged, this, [this, handler = std::move(handler)] {
        if (setting_text_ > 0) {
            // The program set the text: the error goes back to set_text's caller.
            try {
                handler();
            } catch (const PlatformError&) {
                if (!pending_error_)
                    pending_error_ = std::current_exception();
            }
        } else {
            error_display_.guard(handler);
        }
    });
}

void MainWindow::build_controls()
{
    auto* client = new QWidget(this);
    client->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(client);

    drive_box_ = named(new DriveBox(client), control::drive_box);
    drive_box_->setGeometry(8, 8, 177, 19);
    drive_box_->set_roots_provider(drive_roots_);
    connect(drive_box_, &DriveBox::root_chosen, this,
            [this](const QByteArray& root) { switch_to_root(root.toStdString()); });

    QLabel* pattern_label = add_label(client, control::pattern_label, "Filepattern:", 192, 10);
    pattern_ = add_edit(client, field(control::suchmuster));
    pattern_label->setBuddy(pattern_);

    directory_list_ = named(new DirectoryList(client), control::directory_list);
    directory_list_->setGeometry(8, 32, 721, 193);
    connect(directory_list_, &DirectoryList::entry_activated, this, [this](const QByteArray& path) {
        error_display_.guard([&] {
            // The directory shown, activated: the user asks to see it afresh.
            if (path.toStdString() == current_directory())
                refresh_directory_controls();
            else
                set_directory(path.toStdString());
        });
    });

    file_list_ = named(new FileList(client), control::file_list);
    file_list_->setGeometry(8, 232, 361, 273);

    pages_ = named(new PageControl(client), control::pages);
    // One pixel narrower than 353, so that its right edge stays inside the window.
    pages_->setGeometry(384, 232, 352, 273);
    for (const OperationDefinition& operation : operations())
        add_page(operation);
    pages_->setCurrentIndex(static_cast<int>(Page::Exchange));
    connect(pages_, &QTabWidget::currentChanged, this, &MainWindow::fields_changed);

    // The lists show the process's current directory from the start.
    const std::string here = current_directory();
    drive_box_->set_roots(drive_roots_());
    drive_box_->show_volume_of(here);
    file_list_->use_mask(pattern_->text().toStdString());
    show_lists(here);

    on_change(pattern_, [this] { pattern_changed(); });
    for (const FieldDefinition& definition : fields())
        if (definition.kind == FieldKind::Number)
            on_change(edit(definition.name), [this, &definition] { keep_in_range(definition); });
}

void MainWindow::build_menu()
{
    QMenuBar* bar = named(menuBar(), control::main_menu);
    QMenu* extra = named(bar->addMenu("Extra"), control::extra_menu);
    connect(named(extra->addAction("Undo last rename process"), control::undo_item), &QAction::triggered, this,
            &MainWindow::on_undo);
    connect(named(extra->addAction("Convert ACDC description"), control::convert_item), &QAction::triggered,
            this, &MainWindow::on_convert_description);
    connect(named(extra->addAction("Preview new names"), control::preview_item), &QAction::triggered, this,
            &MainWindow::on_preview);
    QMenu* info = named(bar->addMenu("Info"), control::info_menu);
    connect(named(info->addAction("About Nimbrel"), control::about_item), &QAction::triggered, this,
            &MainWindow::on_about);
}

void MainWindow::set_tab_order()
{
    // The window first, then each page in its own order; Qt skips the hidden pages.
    std::vector<std::string_view> order = {control::drive_box, control::directory_list, control::suchmuster, control::file_list,
                                           control::pages};
    for (const OperationDefinition& operation : operations()) {
        std::map<int, std::string_view> page_order{{operation.go_tab, operation.go_button}};
        for (const FieldDefinition& definition : fields()) {
            if (definition.page != operation.page)
                continue;
            page_order.emplace(definition.tab, definition.name);
            if (!definition.spin.name.empty())
                page_order.emplace(definition.spin.tab, definition.spin.name);
        }
        for (const auto& [tab, name] : page_order)
            order.push_back(name);
    }
    QWidget* previous = nullptr;
    for (std::string_view name : order) {
        auto* widget = qobject_cast<QWidget*>(control(name));
        std::vector<QWidget*> stops{widget};
        if (auto* group = qobject_cast<RadioGroup*>(widget)) {
            stops.clear();
            for (int i = 0; i < group->count(); ++i)
                stops.push_back(group->item(i));
        }
        for (QWidget* stop : stops) {
            if (previous)
                setTabOrder(previous, stop);
            previous = stop;
        }
    }
}

// The places are fixed pixels, made for a compact font; the font is the largest that
// lets every caption, label and number fit its place.
void MainWindow::fit_font()
{
    const QFont chosen = fit_largest_font(this, labels_, [this] {
        return captions_fit(centralWidget(), pages_, labels_);
    });
    const int text_height = QFontMetrics(chosen).height();
    directory_list_->set_row_height(std::max(16, text_height + 4));
    file_list_->set_row_height(std::max(13, text_height + 3));
    // The menus open as windows of their own, which take no font from this one.
    for (QMenu* menu : menuBar()->findChildren<QMenu*>())
        menu->setFont(chosen);
}

// ---------------------------------------------------------------------------------
// Lookup

QObject* MainWindow::control(std::string_view name) const
{
    const auto found = named_.find(std::string(name));
    return found == named_.end() ? nullptr : found->second;
}

QLineEdit* MainWindow::edit(std::string_view name) const { return required<QLineEdit>(*this, "edit field", name); }

SpinButton* MainWindow::spin(std::string_view name) const { return required<SpinButton>(*this, "spin button", name); }

QTimer* MainWindow::timer(std::string_view name) const { return required<QTimer>(*this, "timer", name); }

Operation MainWindow::operation_in_front() const
{
    const auto page = static_cast<Page>(pages_->currentIndex());
    for (const OperationDefinition& operation : operations())
        if (operation.page == page)
            return operation.operation;
    throw std::logic_error("no operation has the page in front");
}

// ---------------------------------------------------------------------------------
// Controls

std::string MainWindow::text(std::string_view control) const
{
    const auto found = field_texts_.find(control);
    if (found == field_texts_.end())
        throw no_such("edit field", control);
    return found->second;
}

void MainWindow::set_text(std::string_view control, const std::string& text)
{
    QLineEdit* field = edit(control);
    const QString value = QString::fromStdString(text);
    std::exception_ptr outer = std::exchange(pending_error_, nullptr);
    ++setting_text_;
    const auto limit = limits_.find(field);
    if (limit != limits_.end())
        limit->second->set_text_unlimited(value);
    else
        field->setText(value);
    --setting_text_;
    if (std::exception_ptr error = std::exchange(pending_error_, outer))
        std::rethrow_exception(error);
}

int MainWindow::item_index(std::string_view control) const
{
    return required<RadioGroup>(*this, "radio group", control)->item_index();
}

void MainWindow::set_item_index(std::string_view control, int index)
{
    required<RadioGroup>(*this, "radio group", control)->set_item_index(index);
}

bool MainWindow::is_checked(std::string_view control) const
{
    return required<QCheckBox>(*this, "check box", control)->isChecked();
}

void MainWindow::set_checked(std::string_view control, bool checked)
{
    required<QCheckBox>(*this, "check box", control)->setChecked(checked);
}

void MainWindow::set_spin_position(std::string_view control, int position) { spin(control)->set_position(position); }

void MainWindow::start_timer(std::string_view control) { timer(control)->start(); }

std::string MainWindow::directory() const { return current_directory(); }

void MainWindow::set_directory(const std::string& path)
{
    // Compared with the process's own directory, which the lists always show.
    if (path.empty() || path == current_directory())
        return;
    change_directory(path);
    refresh_directory_controls();
}

void MainWindow::refresh_directory_controls()
{
    const std::string here = current_directory();
    drive_box_->show_volume_of(here);
    show_lists(here);
}

void MainWindow::show_lists(const std::string& here)
{
    // One walk of a directory of 100 000 files, not one for each list; the file list keeps
    // every name and filters them by the pattern.
    std::vector<std::string> subdirectories;
    NameList files;
    list_directory(".", "*", [&](std::string_view name) { files.add(name); },
                   [&](std::string_view name) { subdirectories.emplace_back(name); });
    sort_subdirectories(subdirectories);
    files.sort_for_display();
    directory_list_->show_directory(here, subdirectories);
    file_list_->show_listing(std::move(files));
    emit files_changed();
}

void MainWindow::reread_file_list()
{
    file_list_->reread();
    emit files_changed();
}

void MainWindow::switch_to_root(const std::string& root)
{
    error_display_.guard([&] { set_directory(root); });
    drive_box_->show_volume_of(current_directory());
}

// ---------------------------------------------------------------------------------
// Change handlers

void MainWindow::keep_in_range(const FieldDefinition& definition)
{
    QLineEdit* field = edit(definition.name);
    const std::string typed = field->text().toStdString();
    const std::string kept = text_within_limits(typed, definition.lower, definition.upper);
    if (kept != typed)
        field->setText(QString::fromStdString(kept));  // runs this handler once more
}

void MainWindow::pattern_changed()
{
    if (file_list_->set_mask(pattern_->text().toStdString()))
        emit files_changed();
}

// ---------------------------------------------------------------------------------
// Go buttons, timers, menu

void MainWindow::go(const OperationDefinition& operation)
{
    // The timer starts an automated run once; ticks during its boxes find it stopped.
    timer(operation.timer)->stop();
    if (!files_.formed() || !engine_ || engine_->running())
        return;
    WindowProgress progress(this, tr("Renaming %1 of %2 files"), progress_delay_ms_);
    session_.progress = &progress;
    error_display_.guard([&] { engine_->go(operation.operation); });
    session_.progress = nullptr;
}

void MainWindow::on_undo()
{
    if (!files_.formed() || !undo_)
        return;
    WindowProgress progress(this, tr("Renaming back %1 of %2 files"), progress_delay_ms_);
    undo_->watch(&progress);
    error_display_.guard([&] { undo_->undo_click(); });
    undo_->watch(nullptr);
}

void MainWindow::on_convert_description()
{
    if (!files_.formed() || !undo_)
        return;
    WindowProgress progress(this, tr("Converting description %1 of %2"), progress_delay_ms_);
    undo_->watch(&progress);
    error_display_.guard([&] { undo_->convert_click(); });
    undo_->watch(nullptr);
}

void MainWindow::on_preview()
{
    if (!preview_)
        preview_ = new PreviewWindow(*this);
    preview_->open();
}

void MainWindow::on_about() { about_dialog_->show_centred(); }

// ---------------------------------------------------------------------------------
// Show and close

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!shown_) {
        shown_ = true;
        if (QScreen* screen = this->screen())
            scroll_where_larger_than(this, screen->availableGeometry());
        place_on_screen(this);
        // The focused control shows its focus from the start, not only after a Tab.
        setAttribute(Qt::WA_KeyboardFocusChange);
        on_first_show();
    }
}

void MainWindow::on_first_show()
{
    error_display_.guard([&] {
        files_ = WorkingFiles::in_folder(private_temp_dir());
        session_.set_automation_letter(0);
        if (automation_)
            automation_->examine(command_line_);
    });
}

bool MainWindow::close_requested()
{
    if (!session_.automated() && boxes_.ask(kCloseTitle, kCloseText, Buttons::OkCancel) != Answer::Ok)
        return false;
    if (files_.formed())
        files_.delete_all();
    return true;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (close_requested())
        event->accept();
    else
        event->ignore();
}

} // namespace nimbrel
