#include "main_window.h"

#include "window_areas.h"
#include "window_keys.h"

#include "engine/messages.h"
#include "engine/working_files.h"
#include "engine/session.h"
#include "gui/caption_fit.h"
#include "gui/directory_list.h"
#include "gui/drive_box.h"
#include "gui/file_list.h"
#include "gui/page_control.h"
#include "gui/placed_layout.h"
#include "gui/spin_button.h"
#include "gui/window_placement.h"
#include "platform/dir_search.h"
#include "platform/file_ops.h"
#include "platform/message_box.h"

#include "gui/qt_text.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <stdexcept>

namespace nimbrel {

namespace {

// The page in front when the window opens.
constexpr Operation kStartPage = Operation::Exchange;

} // namespace

MainWindow::MainWindow(WindowParts parts)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                               Qt::WindowCloseButtonHint),
      session_(parts.session),
      boxes_(parts.boxes),
      files_(parts.files),
      error_display_(parts.boxes),
      drive_roots_(parts.drive_roots ? std::move(parts.drive_roots)
                                     : std::function<std::vector<std::string>()>([] { return mounted_roots(); }))
{
    setObjectName(qt_text(control::main_window));
    setWindowTitle("Brasquil's Nimbrel 1.2");

    build_controls();
    build_menu();
    fit_font();

    // The client area opens at its first size, the menu bar on top of it (adjustSize would
    // keep a window within two thirds of the screen; fit_on_screen makes it fit when shown).
    ensurePolished();
    resize(sizeHint());
}

MainWindow::~MainWindow() = default;

// ---------------------------------------------------------------------------------
// Building

void MainWindow::build_controls()
{
    auto* client = new QWidget(this);
    client->resize(first_client_size());
    setCentralWidget(client);
    PageBuilder builder(named_, this, [this] { emit fields_changed(); });

    drive_box_ = named_.add(new DriveBox(client), control::drive_box);
    drive_box_->setGeometry(8, 8, 177, 19);
    drive_box_->set_roots_provider(drive_roots_);
    connect(drive_box_, &DriveBox::root_chosen, this,
            [this](const QByteArray& root) { switch_to_root(root.toStdString()); });

    QLabel* pattern_label = builder.add_label(client, control::pattern_label, "Filepattern:", 192, 10);
    pattern_ = builder.add_edit(client, field(control::search_pattern), field_layout(control::search_pattern));
    pattern_label->setBuddy(pattern_);

    directory_list_ = named_.add(new DirectoryList(client), control::directory_list);
    connect(directory_list_, &DirectoryList::entry_activated, this, [this](const QByteArray& path) {
        error_display_.guard([&] {
            // The directory shown, activated: the user asks to see it afresh.
            if (path.toStdString() == current_directory())
                show_current_directory();
            else
                enter_directory(path.toStdString());
        });
    });

    file_list_ = named_.add(new FileList(client), control::file_list);
    pages_ = named_.add(new PageControl(client), control::pages);
    // The lists and the pages take the room of a window larger than its first size.
    auto* layout = new PlacedLayout(client, first_client_size(), smallest_client_size(), [](const QSize& size) {
        const WindowAreas areas = window_areas(size);
        return std::vector<QRect>{areas.directory_list, areas.file_list, areas.pages};
    });
    for (QWidget* area : std::initializer_list<QWidget*>{directory_list_, file_list_, pages_})
        layout->addWidget(area);
    // At their first places already for the choice of the font.
    layout->setGeometry(QRect(QPoint(), first_client_size()));
    for (const OperationDefinition& operation : operations())
        builder.add_page(*pages_, operation);
    pages_->setCurrentIndex(page_index(kStartPage));
    connect(pages_, &QTabWidget::currentChanged, this, &MainWindow::fields_changed);
    labels_ = builder.labels();

    // The lists show the process's current directory from the start.
    const std::string here = current_directory();
    drive_box_->set_roots(drive_roots_());
    drive_box_->show_volume_of(here);
    file_list_->use_mask(pattern_->text().toStdString());
    show_lists(here);

    builder.set_tab_order(
        {control::drive_box, control::directory_list, control::search_pattern, control::file_list, control::pages});
}

void MainWindow::build_menu()
{
    // Alt and the marked letter open a menu; in an open menu the item's letter chooses it.
    QMenuBar* bar = named_.add(menuBar(), control::main_menu);
    QMenu* extra = named_.add(bar->addMenu("&Extra"), control::extra_menu);
    named_.add(extra->addAction("&Undo last rename process"), control::undo_item)->setShortcut(undo_key());
    named_.add(extra->addAction("&Convert ACDC description"), control::convert_item);
    named_.add(extra->addAction("&Preview new names"), control::preview_item);
    named_.add(extra->addAction("&History..."), control::history_item);
    // Its items are the presets saved when it opens (WindowPresets).
    named_.add(bar->addMenu("&Presets"), kPresetsMenu);
    QMenu* info = named_.add(bar->addMenu("&Info"), control::info_menu);
    named_.add(info->addAction("&Help on this page"), control::help_item)->setShortcut(help_key());
    named_.add(info->addAction("&About Nimbrel"), control::about_item);
}

// The places are fixed pixels, made for a compact font; the font is the largest that
// lets every caption, label and number fit its place.
void MainWindow::fit_font()
{
    // The pages take the largest font their own captions allow; a tab bar that needs a
    // smaller one gets it alone, so a page added to the control leaves the others as they are.
    const QFont chosen = fit_largest_font(
        this, labels_, [this] { return captions_fit(centralWidget(), pages_, labels_, false); });
    if (!tabs_fit(pages_))
        fit_largest_font(pages_->tabBar(), {}, [this] { return tabs_fit(pages_); }, chosen.pixelSize());
    const int text_height = QFontMetrics(chosen).height();
    directory_list_->set_row_height(std::max(16, text_height + 4));
    file_list_->set_row_height(std::max(13, text_height + 3));
    // The menus open as windows of their own, which take no font from this one.
    for (QMenu* menu : menuBar()->findChildren<QMenu*>())
        menu->setFont(chosen);
}

// ---------------------------------------------------------------------------------
// Lookup

QLineEdit* MainWindow::edit(std::string_view name) const { return named_.required<QLineEdit>("edit field", name); }

SpinButton* MainWindow::spin(std::string_view name) const { return named_.required<SpinButton>("spin button", name); }

QTimer* MainWindow::timer(std::string_view name) const { return named_.required<QTimer>("timer", name); }

Operation MainWindow::operation_in_front() const
{
    // The pages were added in the order of the table.
    return operations().at(static_cast<std::size_t>(pages_->currentIndex())).operation;
}

// ---------------------------------------------------------------------------------
// The directory shown

void MainWindow::enter_directory(const std::string& path)
{
    // Compared with the process's own directory, which the lists always show.
    if (path.empty() || path == current_directory())
        return;
    change_directory(path);
    if (showing_picked())
        drop_picked(true);
    show_current_directory();
}

void MainWindow::show_current_directory()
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
    if (showing_picked())
        list_picked();
    else
        file_list_->show_listing(std::move(files));
    emit files_changed();
}

void MainWindow::reread_files()
{
    if (showing_picked())
        list_picked();
    else
        file_list_->reread();
    emit files_changed();
}

void MainWindow::show_picked(std::shared_ptr<const PickedFiles> files, const QString& caption)
{
    if (!showing_picked())
        pattern_before_picked_ = pattern_->text();
    picked_caption_ = caption;
    picked_ = std::move(files);
    list_picked();
    if (pattern_->text() != caption)
        pattern_->setText(caption);
    emit files_changed();
}

void MainWindow::list_picked()
{
    NameList names;
    for (const std::string& path : picked_->paths)
        names.add(path);
    names.sort_for_display();
    file_list_->show_names(std::move(names));
}

void MainWindow::drop_picked(bool pattern_back)
{
    picked_.reset();
    picked_caption_.clear();
    emit picked_dropped();
    if (pattern_back)
        pattern_->setText(pattern_before_picked_);
    file_list_->use_mask(pattern_->text().toStdString());
}

std::string MainWindow::pattern_typed() const
{
    return (showing_picked() ? pattern_before_picked_ : pattern_->text()).toStdString();
}

void MainWindow::switch_to_root(const std::string& root)
{
    error_display_.guard([&] { enter_directory(root); });
    drive_box_->show_volume_of(current_directory());
}

void MainWindow::pattern_changed()
{
    if (showing_picked()) {
        if (pattern_->text() == picked_caption_)
            return;
        // A pattern typed over the picked files' caption takes the directory's files again.
        drop_picked(false);
        file_list_->reread();
        emit files_changed();
        return;
    }
    if (file_list_->set_mask(pattern_->text().toStdString()))
        emit files_changed();
}

// ---------------------------------------------------------------------------------
// Show and close

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!shown_) {
        shown_ = true;
        if (QScreen* screen = this->screen())
            (void)fit_on_screen(this, screen->availableGeometry());
        place_on_screen(this);
        // The focused control shows its focus from the start, not only after a Tab.
        setAttribute(Qt::WA_KeyboardFocusChange);
        emit first_shown();
    }
}

bool MainWindow::close_requested()
{
    long holder = 0;
    const Status free = files_.formed() ? files_.may_delete(holder) : Status::success();
    std::string text = std::string(kCloseText) + "\n" + kHistoryStays;
    if (!free)
        text += "\n" + close_keeps_files(free, holder, files_.lock_file_path);
    if (!session_.automated() && boxes_.ask(kCloseTitle, text, Buttons::OkCancel) != Answer::Ok)
        return false;
    if (files_.formed())
        (void)files_.delete_all(holder);  // deletes nothing while another process renames
    return true;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (close_requested()) {
        event->accept();
        emit closing();
    } else {
        event->ignore();
    }
}

} // namespace nimbrel
