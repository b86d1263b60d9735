/*
 * Builds the window program and wires the window to the rename engine, undo, automation, presets
 * and keys. The message boxes come from the hooks or are made here, and are wrapped to echo to
 * stderr for a run with a command line. The window comes first, then the controls that read it,
 * then the engine and undo that read the controls; the engine and undo share one history and the
 * session's end_process. Each page's Go button and timer, and each menu item, are connected to a
 * handler. On first show, the working files are formed in the private temporary folder and the
 * command line is examined. Picked files are followed through renames and undos, so the window
 * keeps showing them under their current names.
 */
#include "window_program.h"

#include "about_dialog.h"
#include "main_window.h"
#include "page_help.h"
#include "preview_window.h"
#include "window_controls.h"
#include "window_keys.h"
#include "window_presets.h"

#include "automation/terminal_run.h"
#include "engine/field_values.h"
#include "engine/rename_engine.h"
#include "engine/template/clock_corrections.h"
#include "gui/clock_dialog.h"
#include "gui/help_window.h"
#include "gui/history_dialog.h"
#include "gui/page_control.h"
#include "gui/progress_window.h"
#include "gui/qt_message_boxes.h"
#include "gui/qt_text.h"
#include "gui/window_placement.h"
#include "platform/file_ops.h"
#include "platform/temp_dir.h"
#include "undo/undo_commands.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <map>

namespace nimbrel {

WindowProgram::WindowProgram(const std::string& command_line, ProgramHooks hooks)
    : command_line_(command_line),
      given_files_(std::move(hooks.picked)),
      progress_delay_ms_(hooks.progress_delay_ms),
      own_boxes_(hooks.boxes ? nullptr : std::make_unique<QtMessageBoxes>()),
      echo_(hooks.echo_boxes ? std::make_unique<TerminalBoxes>(stderr, hooks.boxes ? hooks.boxes : own_boxes_.get())
                             : nullptr),
      boxes_(echo_ ? echo_.get() : hooks.boxes ? hooks.boxes : own_boxes_.get()),
      error_display_(*boxes_)
{
    // By default, ending the process leaves Qt's event loop with the given code.
    session_.end_process = hooks.end_process ? std::move(hooks.end_process) : [](int code) {
        QCoreApplication::exit(code);
    };
    window_ = std::make_unique<MainWindow>(WindowParts{session_, *boxes_, files_, std::move(hooks.drive_roots)});
    // Boxes parented to the window: closing one never ends the event loop.
    if (own_boxes_)
        own_boxes_->set_parent(window_.get());
    controls_ = std::make_unique<WindowControls>(*window_, *boxes_);
    engine_ = std::make_unique<RenameEngine>(*controls_, *boxes_, session_, files_);
    undo_ = std::make_unique<UndoCommands>(*controls_, *boxes_, files_);
    undo_->end_process = session_.end_process;
    engine_->history = &history_;
    undo_->history = &history_;
    // Without a date from the hooks, local_today gives the current date to the automation and the
    // presets.
    const std::function<CalendarDate()> today = hooks.today ? std::move(hooks.today) : local_today;
    automation_ = std::make_unique<CommandLineAutomation>(*controls_, *boxes_, session_, today);
    // WindowPresets and WindowKeys take the window as their QObject parent, so the window deletes
    // them.
    presets_ = new WindowPresets(*window_, *controls_, *boxes_, today);
    about_ = std::make_unique<AboutDialog>(window_.get());
    about_->setFont(window_->font());
    // WindowKeys finds the window's edit fields once, when it is made, so an edit field added
    // after this gets no Ctrl+Z filter.
    keys_ = new WindowKeys(*window_);
    // The template page's companion, order and subfolder controls start from the command line's
    // options.
    controls_->set_checked(control::template_companions, hooks.companions);
    controls_->set_item_index(control::template_order, file_order_item(hooks.order));
    controls_->set_checked(control::template_subfolders, hooks.subfolders);
    show_clocks(hooks.clocks);
    connect_commands();
}

void WindowProgram::show_clocks(const std::vector<std::string>& given)
{
    auto* field = window_->required<QLineEdit>("field", control::template_clocks);
    field->setReadOnly(true);
    field->setPlaceholderText("no camera clock corrected");
    field->setAccessibleName("Camera clocks corrected");
    auto* page = window_->required<QWidget>("page", control::template_page);
    auto* button = new QPushButton("Clocks...", page);
    button->setObjectName(qt_text(control::template_clocks_button));
    button->setAccessibleName("Camera clocks...");
    // The button sits at x 232 on the template page, at the clocks field's y and with its height,
    // to the right of the field.
    button->setGeometry(232, field->y(), 89, field->height());
    QWidget::setTabOrder(field, button);
    QObject::connect(button, &QPushButton::clicked, window_.get(), [this] { on_clocks(); });

    ClockCorrections clocks;
    // When the kept corrections cannot be read, the tooltip and stderr give the reason, and the
    // start goes on with whatever `clocks` holds.
    if (const Status loaded = load_clock_corrections(clocks); !loaded.ok()) {
        field->setToolTip(QString::fromStdString("The kept camera clocks cannot be read: " + loaded.reason()));
        std::fprintf(stderr, "nimbrel: the camera clocks cannot be read: %s\n", loaded.reason().c_str());
    }
    // Corrections given on the command line are set over the kept ones; a text that does not parse
    // is skipped without a message.
    for (const std::string& text : given) {
        ClockCorrection correction;
        std::string error;
        if (ClockCorrections::parse_one(text, correction, error))
            clocks.set(correction);
    }
    controls_->set_text(control::template_clocks, clocks.line());
}

void WindowProgram::on_clocks()
{
    ClockCorrections shown;
    std::string error;
    // A field text that does not parse opens the dialog with no rows.
    if (!ClockCorrections::parse(controls_->text(control::template_clocks), shown, error))
        shown = ClockCorrections();
    std::vector<ClockDialog::Row> rows;
    for (const ClockCorrection& correction : shown.list())
        rows.push_back({QString::fromStdString(correction.model),
                        QString::fromStdString(ClockCorrections::offset_text(correction.seconds))});
    const auto check = [](const ClockDialog::Row& row) {
        ClockCorrection correction;
        std::string wrong;
        // Each row is checked as the text "model=offset". An empty string accepts the row;
        // otherwise the parser's error text is returned.
        if (ClockCorrections::parse_one((row.model + "=" + row.offset).toStdString(), correction, wrong))
            return QString();
        return QString::fromStdString(wrong);
    };
    ClockDialog dialog(rows, check, window_.get());
    dialog.setFont(window_->font());
    if (dialog.exec() != QDialog::Accepted)
        return;
    ClockCorrections edited;
    // Rows that do not parse are left out of the corrections kept.
    for (const ClockDialog::Row& row : dialog.rows()) {
        ClockCorrection correction;
        if (ClockCorrections::parse_one((row.model + "=" + row.offset).toStdString(), correction, error))
            edited.set(correction);
    }
    // A failed save shows a box, but the field below is still set, so the edited corrections apply
    // for this run.
    if (const Status saved = save_clock_corrections(edited); !saved.ok())
        boxes_->error("The camera clocks cannot be kept for the next start.\n" + saved.reason());
    controls_->set_text(control::template_clocks, edited.line());
}

WindowProgram::~WindowProgram() = default;

void WindowProgram::connect_commands()
{
    MainWindow* window = window_.get();
    for (const OperationDefinition& operation : operations()) {
        QObject::connect(window->required<QPushButton>("button", operation.go_button), &QPushButton::clicked, window,
                         [this, &operation] { go(operation); });
        // The timer's timeout runs the same go as the button; this is how start_timer begins an
        // automated run.
        QObject::connect(window->timer(operation.timer), &QTimer::timeout, window,
                         [this, &operation] { go(operation); });
    }
    // Connects a menu item, found by name, to a member function of this object.
    const auto on = [this, window](std::string_view item, void (WindowProgram::*handler)()) {
        QObject::connect(window->required<QAction>("menu item", item), &QAction::triggered, window,
                         [this, handler] { (this->*handler)(); });
    };
    on(control::undo_item, &WindowProgram::on_undo);
    on(control::convert_item, &WindowProgram::on_convert_description);
    on(control::preview_item, &WindowProgram::on_preview);
    on(control::history_item, &WindowProgram::on_history);
    on(control::about_item, &WindowProgram::on_about);
    on(control::help_item, &WindowProgram::on_help);
    // The help shows the page in front while it is open; the focus stays where it is.
    QObject::connect(window->pages(), &QTabWidget::currentChanged, window, [this] {
        if (help_ && help_->isVisible())
            show_help_of_page_in_front();
    });
    QObject::connect(window, &MainWindow::first_shown, window, [this] { on_first_show(); });
    // Dropping the picked files clears the renames an undo would follow back.
    QObject::connect(window, &MainWindow::picked_dropped, window, [this] { picked_renames_.clear(); });
    // The window a start from the desktop menu comes back to; an automated run's is none.
    QObject::connect(window, &MainWindow::closing, window, [this] {
        // An automated run leaves the kept last window unchanged, and a failed save is reported
        // only on stderr.
        if (session_.automated())
            return;
        if (const Status saved = save_last_window(presets_->showing()); !saved)
            std::fprintf(stderr, "nimbrel: cannot keep the window's folder, page and pattern: %s\n",
                         saved.reason().c_str());
    });
}

void WindowProgram::on_first_show()
{
    // If this fails, files_ stays unformed, and go, undo, history and convert then do nothing.
    error_display_.guard([&] {
        files_ = WorkingFiles::in_folder(private_temp_dir());
        session_.set_automation_letter(0);
        automation_->examine(command_line_);
    });
    pick_given();
}

void WindowProgram::pick_given()
{
    // given_files_ is cleared after reading, so the given files are picked only once.
    if (given_files_.empty())
        return;
    PickedFilesRead read = read_picked_files(given_files_);
    given_files_.clear();
    // A few files a user picked: each looked at now, not at the first Go.
    PickedFiles& files = read.files;
    // std::remove_if calls the test once for each path, so each refused path adds exactly one
    // line.
    const auto unfit = std::remove_if(files.paths.begin(), files.paths.end(), [&](const std::string& path) {
        const std::string why = refusal_of_picked(files.directory, path);
        if (!why.empty())
            read.refused.push_back(path_beneath(files.directory, path) + ": " + why);
        return !why.empty();
    });
    files.paths.erase(unfit, files.paths.end());
    if (!read.refused.empty()) {
        // One box for them all.
        boxes_->error((read.files.empty() ? "No file given can be renamed:" : "Some files given are left out:") +
                      refused_lines(read.refused));
    }
    if (!read.files.empty())
        pick(std::make_shared<const PickedFiles>(std::move(read.files)));
}

void WindowProgram::pick(std::shared_ptr<const PickedFiles> files)
{
    // Their folder first: entering another drops the files picked before.
    if (!error_display_.guard([&] { window_->enter_directory(files->directory); }))
        return;
    const std::size_t count = files->paths.size();
    // One file gives "1 selected file"; three give "3 selected files".
    window_->show_picked(std::move(files), count == 1 ? QObject::tr("1 selected file")
                                                      : QObject::tr("%1 selected files").arg(count));
}

void WindowProgram::follow_renames(const std::vector<std::pair<std::string, std::string>>& renames, bool back)
{
    const std::shared_ptr<const PickedFiles> now = controls_->picked_files();
    if (!now || renames.empty())
        return;
    // Names a run left unchanged are skipped. On an undo, each new name maps back to its old one.
    // emplace keeps the first mapping when a name repeats.
    std::map<std::string, std::string> moved;
    for (const auto& [old_name, new_name] : renames)
        if (old_name != new_name)
            back ? moved.emplace(new_name, old_name) : moved.emplace(old_name, new_name);
    auto followed = std::make_shared<PickedFiles>(*now);
    for (std::string& path : followed->paths)
        if (const auto found = moved.find(path); found != moved.end())
            path = found->second;
    // Two picked paths can end up with one name, so the list is sorted and duplicates removed. For
    // example, {a, b} with a renamed to c becomes {b, c}.
    std::sort(followed->paths.begin(), followed->paths.end());
    followed->paths.erase(std::unique(followed->paths.begin(), followed->paths.end()), followed->paths.end());
    pick(std::move(followed));
}

void WindowProgram::watched(WatchedWork& work, const QString& what, const std::function<void()>& command,
                            const QString& reading)
{
    // The progress window lives only for this call; work.watch(nullptr) detaches it before it is
    // destroyed.
    WindowProgress progress(window_.get(), what, progress_delay_ms_, reading);
    work.watch(&progress);
    error_display_.guard(command);
    work.watch(nullptr);
}

void WindowProgram::go(const OperationDefinition& operation)
{
    // The timer starts an automated run once; ticks during its boxes find it stopped.
    window_->timer(operation.timer)->stop();
    // Nothing runs until the working files are formed, nor while a run is still going.
    if (!files_.formed() || engine_->running())
        return;
    // The picked files keep being the window's under their new names.
    std::vector<std::pair<std::string, std::string>> renames;
    // The previous listener is saved and called from the wrapper. It is put back after the run
    // because the wrapper refers to the local `renames`.
    const auto told = session_.renamed;
    // The renames are collected only when files are picked, since only then are there names to
    // follow.
    if (controls_->picked_files())
        session_.renamed = [&](const std::string& old_name, const std::string& new_name) {
            renames.emplace_back(old_name, new_name);
            if (told)
                told(old_name, new_name);
        };
    watched(*engine_, QObject::tr("Renaming %1 of %2 files"), [&] { engine_->go(operation.operation); },
            QObject::tr("Reading %1 of %2 files"));
    session_.renamed = told;
    // A run that renamed no picked file leaves the earlier picked_renames_ in place.
    if (!renames.empty()) {
        follow_renames(renames, false);
        picked_renames_ = std::move(renames);
    }
    // Only a run that renamed at least one file hands Ctrl+Z back to the undo in every field.
    if (engine_->last_run().counts.renamed > 0)
        keys_->rename_process_ran();
    // The names typed were those of the files before the run.
    if (operation.operation == Operation::Template)
        controls_->set_names_by_hand({});
}

void WindowProgram::on_undo()
{
    if (!files_.formed())
        return;
    watched(*undo_, QObject::tr("Renaming back %1 of %2 files"), [&] { undo_->undo_click(); });
    // The picked files return to their names before the renames just undone, and those renames are
    // forgotten.
    follow_renames(picked_renames_, true);
    picked_renames_.clear();
}

void WindowProgram::on_history()
{
    if (!files_.formed())
        return;
    // Each call reads the history anew, so the dialog can show it again after an undo.
    const auto rows = [this] {
        std::vector<HistoryEntry> entries;
        (void)history_.list(entries);  // an unreadable history shows as an empty one
        std::vector<HistoryDialog::Row> shown;
        for (const HistoryEntry& entry : entries) {
            shown.push_back({QString::fromStdString(history_time(entry.when)), QString::fromStdString(entry.folder),
                             QString::fromStdString(entry.operation), QString::fromStdString(history_files(entry))});
        }
        return shown;
    };
    // The dialog's undo takes back the newest history entry and returns the rows that remain;
    // `rows` is captured by reference, which holds while exec keeps the dialog open.
    HistoryDialog dialog(rows(), [this, &rows] {
        watched(*undo_, QObject::tr("Renaming back %1 of %2 files"),
                [&] { undo_->undo_from(UndoSource::NewestEntry); });
        return rows();
    }, window_.get());
    dialog.setFont(window_->font());
    dialog.exec();
}

void WindowProgram::on_convert_description()
{
    if (!files_.formed())
        return;
    watched(*undo_, QObject::tr("Converting description %1 of %2"), [&] { undo_->convert_click(); });
}

void WindowProgram::on_preview()
{
    // The preview is made on first use and kept; its callbacks read the page, fields and folder
    // each time they are called.
    if (!preview_) {
        MainWindow* window = window_.get();
        PreviewWindow::Input input;
        input.plan = [this, window] {
            return PlanInput{window->operation_in_front(), FieldValues::copy_of(*controls_), controls_->directory()};
        };
        input.beside = [window] {
            // Not frameGeometry(): under an X11 window manager it is now and then a window of 1x1.
            const QMargins frame = frame_margins(window);
            return PreviewWindow::Beside{frame_rect(window),
                                         QSize(frame.left() + frame.right(), frame.top() + frame.bottom()),
                                         window->pages()->mapToGlobal(QPoint(0, 0)).x(), window->screen()};
        };
        input.typed = [this] { return controls_->names_by_hand(); };
        input.set_typed = [this](NamesByHand names) { controls_->set_names_by_hand(std::move(names)); };
        preview_ = std::make_unique<PreviewWindow>(window, std::move(input));
        // The preview hears of changed fields and files through these signals from the main
        // window.
        QObject::connect(window, &MainWindow::fields_changed, preview_.get(), &PreviewWindow::fields_changed);
        QObject::connect(window, &MainWindow::files_changed, preview_.get(), &PreviewWindow::files_changed);
    }
    preview_->open();
}

void WindowProgram::on_about() { about_->show_centred(); }

void WindowProgram::on_help()
{
    // The help window is made once and named, so its window and text can be found by name.
    if (!help_) {
        help_ = std::make_unique<HelpWindow>(window_.get());
        help_->setObjectName(qt_text(control::help_window));
        help_->text()->setObjectName(qt_text(control::help_text));
    }
    show_help_of_page_in_front();
    help_->show_up();
}

void WindowProgram::show_help_of_page_in_front()
{
    const PageHelp help = page_help(window_->operation_in_front());
    help_->set_help(help.title, help.html);
}

} // namespace nimbrel
