#include "main_window.h"

#include "about_dialog.h"
#include "range_limits.h"

#include "platform/convert.h"
#include "platform/dir_search.h"
#include "platform/errors.h"
#include "platform/file_ops.h"
#include "platform/temp_dir.h"
#include "platform/widgets/character_limit.h"
#include "platform/widgets/directory_list.h"
#include "platform/widgets/drive_box.h"
#include "platform/widgets/file_list.h"
#include "platform/widgets/qt_message_boxes.h"
#include "platform/widgets/radio_group.h"
#include "platform/widgets/spin_button.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <stdexcept>

using namespace nimbrel;

namespace {

constexpr int kClientWidth = 736;
constexpr int kClientHeight = 522;
constexpr int kTextLimit = 254;
constexpr int kTimerIntervalMs = 10;
constexpr int kLineEditMargin = 2;  // QLineEdit's fixed inner margin on either side

const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);

// Tabs with less padding, so that the four page captions fit the page control's width.
class CompactTabs : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_TabBarTabHSpace)
            return 8;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

std::invalid_argument no_such(const char* kind, std::string_view name)
{
    return std::invalid_argument(std::string("the main window has no ") + kind + " '" + std::string(name) + "'");
}

// The control of that name and kind; a name the window does not have is a programming error.
template <class T>
T* required(const Thauptfenster& window, const char* kind, std::string_view name)
{
    if (T* control = window.control_as<T>(name))
        return control;
    throw no_such(kind, name);
}

} // namespace

Thauptfenster::Thauptfenster(const std::string& command_line, MainWindowHooks hooks)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      command_line_(command_line),
      own_boxes_(hooks.boxes ? nullptr : std::make_unique<QtMessageBoxes>(this)),
      boxes_(hooks.boxes ? hooks.boxes : own_boxes_.get()),
      error_display_(*boxes_),
      drive_roots_(hooks.drive_roots ? std::move(hooks.drive_roots) : mounted_roots)
{
    setObjectName("hauptfenster");
    setWindowTitle("Brasquil's Nimbrel 1.2");
    session_.end_process = hooks.end_process ? std::move(hooks.end_process) : [](int code) {
        QCoreApplication::exit(code);
    };
    engine_ = std::make_unique<RenameEngine>(*this, *boxes_, session_, files_);
    undo_ = std::make_unique<UndoCommands>(*this, *boxes_, files_);
    automation_ = std::make_unique<CommandLineAutomation>(*this, *boxes_, session_,
                                                          hooks.today ? std::move(hooks.today) : local_today);

    build_controls();
    build_menu();
    set_tab_order();
    choose_font();

    // The client area keeps its size; the menu bar comes on top of it.
    ensurePolished();
    adjustSize();
    setFixedSize(size());

    aboutfenster_ = new Taboutfenster(this);
    aboutfenster_->setFont(font());
}

Thauptfenster::~Thauptfenster() = default;

// ---------------------------------------------------------------------------------
// Building

template <class T>
T* Thauptfenster::named(T* object, const char* name)
{
    object->setObjectName(name);
    named_.emplace(name, object);
    return object;
}

QLabel* Thauptfenster::add_label(QWidget* parent, const char* name, const char* caption, int x, int y)
{
    auto* label = named(new QLabel(caption, parent), name);
    label->move(x, y);
    labels_.push_back(label);
    return label;
}

QLineEdit* Thauptfenster::add_edit(QWidget* parent, const char* name, const char* text, const QRect& place)
{
    auto* field = named(new QLineEdit(text, parent), name);
    field->setGeometry(place);
    std::string& mirror = field_texts_[name];
    mirror = field->text().toStdString();
    connect(field, &QLineEdit::textChanged, this, [&mirror](const QString& now) { mirror = now.toStdString(); });
    return field;
}

SpinButton* Thauptfenster::add_spin(QWidget* parent, const char* name, QLineEdit* buddy, int minimum, int maximum,
                                    int position, const QRect& place)
{
    auto* spin = named(new SpinButton(buddy, minimum, maximum, position, parent), name);
    // The number fields are narrow: give their digits the field's inner margin too.
    buddy->setTextMargins(1 - kLineEditMargin, 0, -kLineEditMargin, 0);
    spin->setGeometry(place);
    return spin;
}

void Thauptfenster::add_notice(QWidget* page, const char* first_name, const char* second_name,
                               const char* first_line, const char* second_line, int x, int y, const QColor& colour)
{
    for (QLabel* line : {add_label(page, first_name, first_line, x, y), add_label(page, second_name, second_line, x, y + 16)}) {
        QPalette palette = line->palette();
        palette.setColor(QPalette::WindowText, colour);
        line->setPalette(palette);
    }
}

QPushButton* Thauptfenster::add_go_button(QWidget* page, const char* name, void (Thauptfenster::*click)())
{
    auto* button = named(new QPushButton("Go !", page), name);
    button->setGeometry(232, 176, 89, 33);
    connect(button, &QPushButton::clicked, this, click);
    return button;
}

QTimer* Thauptfenster::add_timer(const char* name, void (Thauptfenster::*tick)())
{
    auto* t = named(new QTimer(this), name);
    t->setInterval(kTimerIntervalMs);
    connect(t, &QTimer::timeout, this, tick);
    return t;
}

void Thauptfenster::on_change(QLineEdit* field, void (Thauptfenster::*handler)())
{
    connect(field, &QLineEdit::textChanged, this, [this, handler] {
        if (setting_text_ > 0) {
            // The program set the text: the error goes back to set_text's caller.
            try {
                (this->*handler)();
            } catch (const PlatformError&) {
                if (!pending_error_)
                    pending_error_ = std::current_exception();
            }
        } else {
            error_display_.guard([&] { (this->*handler)(); });
        }
    });
}

void Thauptfenster::build_controls()
{
    auto* client = new QWidget(this);
    client->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(client);

    laufwerk_ = named(new DriveBox(client), "laufwerk");
    laufwerk_->setGeometry(8, 8, 177, 19);
    laufwerk_->set_roots_provider(drive_roots_);
    connect(laufwerk_, &DriveBox::root_chosen, this,
            [this](const QByteArray& root) { switch_to_root(root.toStdString()); });

    add_label(client, "suchmuster_text", "Filepattern:", 192, 10);
    suchmuster_ = add_edit(client, "suchmuster", "*.*", QRect(248, 8, 121, 21));

    verzeichnis_ = named(new DirectoryList(client), "verzeichnis");
    verzeichnis_->setGeometry(8, 32, 721, 193);
    connect(verzeichnis_, &DirectoryList::entry_activated, this, [this](const QByteArray& path) {
        error_display_.guard([&] { set_directory(path.toStdString()); });
    });

    dateien_ = named(new FileList(client), "dateien");
    dateien_->setGeometry(8, 232, 361, 273);

    funktionsseiten_ = named(new QTabWidget(client), "funktionsseiten");
    // One pixel narrower than 353, so that its right edge stays inside the window.
    funktionsseiten_->setGeometry(384, 232, 352, 273);
    funktionsseiten_->setUsesScrollButtons(false);
    auto* compact = new CompactTabs;
    compact->setParent(funktionsseiten_);
    funktionsseiten_->tabBar()->setStyle(compact);
    auto add_page = [this](const char* name, const char* caption) {
        auto* page = named(new QWidget, name);
        funktionsseiten_->addTab(page, caption);
        return page;
    };

    // Delete Characters
    QWidget* page = add_page("delete_page", "Delete Characters");
    add_label(page, "Label2", "Start with character number:", 8, 12);
    QLineEdit* position_delete = add_edit(page, "position_delete", "1", QRect(8, 32, 25, 21));
    add_spin(page, "position_delete_regler", position_delete, 1, 255, 1, QRect(33, 32, 15, 21));
    add_label(page, "Label1", "Number of characters to remove:", 185, 12);
    QLineEdit* anzahl_delete = add_edit(page, "anzahl_delete", "1", QRect(184, 32, 25, 21));
    add_spin(page, "anzahl_delete_regler", anzahl_delete, 1, 254, 1, QRect(209, 32, 15, 21));
    named(new RadioGroup("Start counting", {"from the left", "from the right"}, 0, page), "radio_delete_count")
        ->setGeometry(8, 72, 105, 65);
    named(new RadioGroup("Delete from first character", {"to the left side", "to the right side"}, 1, page),
          "radio_delete_direction")
        ->setGeometry(184, 72, 145, 65);
    add_notice(page, "Label12", "Label13", "This function does't change or count",
               "the filename extension (.jpg, .bmp ...) !", 8, 176, kRed);
    add_go_button(page, "ok_delete", &Thauptfenster::ok_deleteClick);

    // Add Characters
    page = add_page("add_page", "Add Characters");
    add_label(page, "Label3", "Charakters to add:", 8, 24);
    QLineEdit* text_add = add_edit(page, "text_add", "Enter text here", QRect(8, 44, 121, 21));
    add_label(page, "Label4", "Add after character:", 8, 80);
    QLineEdit* position_add = add_edit(page, "position_add", "0", QRect(8, 100, 25, 21));
    add_spin(page, "position_add_regler", position_add, 0, 254, 0, QRect(33, 100, 15, 21));
    named(new RadioGroup("Start counting", {"from the left", "from the right"}, 0, page), "radio_add")
        ->setGeometry(8, 144, 113, 65);
    add_notice(page, "Label14", "Label15", "This function does't change or count",
               "the filename extension (.jpg, .bmp ...) !", 160, 104, kRed);
    add_go_button(page, "ok_add", &Thauptfenster::ok_addClick);

    // Number
    page = add_page("number_page", "Number");
    add_label(page, "Label7", "Digits", 16, 8);
    QLineEdit* digits_number = add_edit(page, "digits_number", "2", QRect(16, 32, 33, 21));
    add_spin(page, "digits_number_regler", digits_number, 1, 6, 2, QRect(49, 32, 15, 21));
    add_label(page, "Label9", "1, 01, 001...", 72, 36);
    add_label(page, "Label8", "Add after character:", 16, 80);
    QLineEdit* position_number = add_edit(page, "position_number", "0", QRect(16, 100, 25, 21));
    add_spin(page, "position_number_regler", position_number, 0, 254, 0, QRect(41, 100, 15, 21));
    named(new RadioGroup("Start counting", {"from the left", "from the right"}, 0, page), "radio_number")
        ->setGeometry(16, 144, 113, 65);
    named(new QCheckBox("Remove old numbers", page), "replace_number")->setGeometry(192, 32, 121, 17);
    add_label(page, "Label10", "Number to start with", 192, 68);
    QLineEdit* start_number = add_edit(page, "start_number", "1", QRect(192, 88, 33, 21));
    add_spin(page, "start_regler", start_number, 1, 32767, 1, QRect(225, 88, 15, 21));
    add_notice(page, "Label16", "Label17", "This function does't change or count",
               "the filename extension (.jpg, .bmp ...) !", 160, 136, kRed);
    add_go_button(page, "ok_number", &Thauptfenster::ok_numberClick);

    // Exchange Characters
    page = add_page("exchange_page", "Exchange Characters");
    add_label(page, "Label5", "Exchange:", 8, 8);
    QLineEdit* text_exchange = add_edit(page, "text_exchange", "", QRect(8, 32, 113, 21));
    add_label(page, "Label6", "With:", 8, 72);
    QLineEdit* with_exchange = add_edit(page, "with_exchange", "", QRect(8, 96, 113, 21));
    add_notice(page, "Label18", "Label19", "This function can change the file-",
               "name extension (.jpg, .bmp ...) !", 160, 104, kGreen);
    add_go_button(page, "ok_exchange", &Thauptfenster::ok_exchangeClick);
    funktionsseiten_->setCurrentIndex(3);

    for (QLineEdit* field : {text_add, text_exchange, with_exchange})
        limits_.emplace(field, new CharacterLimit(field, kTextLimit));

    delete_timer_ = add_timer("delete_timer", &Thauptfenster::ok_deleteClick);
    add_timer_ = add_timer("add_timer", &Thauptfenster::ok_addClick);
    number_timer_ = add_timer("number_timer", &Thauptfenster::ok_numberClick);
    exchange_timer_ = add_timer("exchange_timer", &Thauptfenster::ok_exchangeClick);

    // The lists show the process's current directory from the start.
    const std::string here = current_directory();
    laufwerk_->set_roots(drive_roots_());
    laufwerk_->show_volume_of(here);
    dateien_->set_mask(suchmuster_->text().toStdString());
    show_lists(here);

    on_change(suchmuster_, &Thauptfenster::suchmusterChange);
    on_change(position_delete, &Thauptfenster::position_deleteChange);
    on_change(anzahl_delete, &Thauptfenster::anzahl_deleteChange);
    on_change(position_add, &Thauptfenster::position_addChange);
    on_change(digits_number, &Thauptfenster::digits_numberChange);
    on_change(position_number, &Thauptfenster::position_numberChange);
    on_change(start_number, &Thauptfenster::start_numberChange);
}

void Thauptfenster::build_menu()
{
    QMenuBar* bar = named(menuBar(), "MainMenu1");
    QMenu* extra = named(bar->addMenu("Extra"), "Extra1");
    connect(named(extra->addAction("Undo last rename process"), "Undo1"), &QAction::triggered, this,
            &Thauptfenster::Undo1Click);
    connect(named(extra->addAction("Convert ACDC description"), "ConvertACDCdescription1"), &QAction::triggered,
            this, &Thauptfenster::ConvertACDCdescription1Click);
    QMenu* info = named(bar->addMenu("Info"), "Info1");
    connect(named(info->addAction("About Nimbrel"), "AboutNimbrel1"), &QAction::triggered, this,
            &Thauptfenster::AboutNimbrel1Click);
}

void Thauptfenster::set_tab_order()
{
    // Window first, then each page in its own order; Qt skips the hidden pages.
    const char* order[] = {
        "laufwerk", "verzeichnis", "suchmuster", "dateien", "funktionsseiten",
        // Delete Characters
        "position_delete", "position_delete_regler", "anzahl_delete", "anzahl_delete_regler", "radio_delete_count",
        "radio_delete_direction", "ok_delete",
        // Add Characters
        "text_add", "position_add", "position_add_regler", "radio_add", "ok_add",
        // Number
        "digits_number", "digits_number_regler", "position_number", "position_number_regler", "radio_number",
        "replace_number", "ok_number", "start_number", "start_regler",
        // Exchange Characters
        "text_exchange", "with_exchange", "ok_exchange"};
    QWidget* previous = nullptr;
    for (const char* name : order) {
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
void Thauptfenster::choose_font()
{
    QStringList families{QApplication::font().family()};
    const QStringList installed = QFontDatabase::families();
    for (const char* narrow : {"DejaVu Sans Condensed", "Liberation Sans Narrow"})
        if (installed.contains(narrow))
            families.append(narrow);

    QFont best = QApplication::font();
    best.setPixelSize(9);
    int best_size = 0;
    for (const QString& family : families) {
        for (int pixels = 12; pixels > best_size && pixels >= 8; --pixels) {
            QFont candidate(family);
            candidate.setPixelSize(pixels);
            setFont(candidate);
            for (QLabel* label : labels_)
                label->adjustSize();
            if (captions_fit()) {
                best = candidate;
                best_size = pixels;
                break;
            }
        }
    }
    setFont(best);
    for (QLabel* label : labels_)
        label->adjustSize();
    const int text_height = QFontMetrics(best).height();
    verzeichnis_->set_row_height(std::max(16, text_height + 4));
    dateien_->set_row_height(std::max(13, text_height + 3));
}

bool Thauptfenster::captions_fit() const
{
    // The inner width of a page of the page control.
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(funktionsseiten_);
    frame.rect = funktionsseiten_->geometry().translated(-funktionsseiten_->pos());
    frame.tabBarSize = funktionsseiten_->tabBar()->sizeHint();
    frame.shape = QTabBar::RoundedNorth;
    frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, funktionsseiten_);
    const QRect inner = style()->subElementRect(QStyle::SE_TabWidgetTabContents, &frame, funktionsseiten_);
    if (frame.tabBarSize.width() > funktionsseiten_->width())
        return false;

    for (QLabel* label : labels_) {
        const QRect place(label->pos(), label->sizeHint());
        const int right = label->parentWidget() == centralWidget() ? kClientWidth : inner.width();
        if (place.right() >= right)
            return false;
        for (QObject* child : label->parentWidget()->children()) {
            auto* other = qobject_cast<QWidget*>(child);
            if (other && other != label && !other->isWindow() && place.intersects(other->geometry()))
                return false;
        }
    }
    for (const auto& [name, object] : named_) {
        if (auto* group = qobject_cast<RadioGroup*>(object)) {
            // The title where the style draws it, and the items below it.
            QStyleOptionGroupBox option;
            option.initFrom(group);
            option.rect = QRect(QPoint(), group->size());
            option.text = group->title();
            option.lineWidth = 1;
            option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
            option.textAlignment = group->alignment();
            const QRect title = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
            if (title.right() >= group->width() || group->minimumSizeHint().height() > group->height())
                return false;
            const QMargins margins = group->layout()->contentsMargins();
            for (int i = 0; i < group->count(); ++i)
                if (margins.left() + group->item(i)->sizeHint().width() + margins.right() > group->contentsRect().width())
                    return false;
        } else if (auto* box = qobject_cast<QCheckBox*>(object)) {
            if (box->sizeHint().width() > box->width())
                return false;
        } else if (auto* spin = qobject_cast<SpinButton*>(object)) {
            // The widest number the field can hold must show whole.
            QLineEdit* field = spin->buddy();
            QStyleOptionFrame option;
            option.initFrom(field);
            option.rect = QRect(QPoint(), field->size());
            option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
            const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
            const QString widest = QString::number(std::max(std::abs(spin->minimum()), spin->maximum()));
            const QMargins margins = field->textMargins();
            // The cursor behind the last digit takes a pixel of its own.
            if (field->fontMetrics().horizontalAdvance(widest) + 1 + 2 * kLineEditMargin + margins.left() +
                        margins.right() >
                    contents.width() ||
                field->fontMetrics().height() > contents.height())
                return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------
// Lookup

QObject* Thauptfenster::control(std::string_view name) const
{
    const auto found = named_.find(std::string(name));
    return found == named_.end() ? nullptr : found->second;
}

QLineEdit* Thauptfenster::edit(std::string_view name) const { return required<QLineEdit>(*this, "edit field", name); }

SpinButton* Thauptfenster::spin(std::string_view name) const { return required<SpinButton>(*this, "spin button", name); }

RadioGroup* Thauptfenster::radio_group(std::string_view name) const
{
    return required<RadioGroup>(*this, "radio group", name);
}

QTimer* Thauptfenster::timer(std::string_view name) const { return required<QTimer>(*this, "timer", name); }

// ---------------------------------------------------------------------------------
// Controls

std::string Thauptfenster::text(std::string_view control) const
{
    const auto found = field_texts_.find(control);
    if (found == field_texts_.end())
        throw no_such("edit field", control);
    return found->second;
}

void Thauptfenster::set_text(std::string_view control, const std::string& text)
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

int Thauptfenster::item_index(std::string_view control) const { return radio_group(control)->item_index(); }

void Thauptfenster::set_item_index(std::string_view control, int index) { radio_group(control)->set_item_index(index); }

bool Thauptfenster::is_checked(std::string_view control) const
{
    return required<QCheckBox>(*this, "check box", control)->isChecked();
}

void Thauptfenster::set_checked(std::string_view control, bool checked)
{
    required<QCheckBox>(*this, "check box", control)->setChecked(checked);
}

void Thauptfenster::set_spin_position(std::string_view control, int position) { spin(control)->set_position(position); }

void Thauptfenster::start_timer(std::string_view control) { timer(control)->start(); }

std::string Thauptfenster::directory() const { return current_directory(); }

void Thauptfenster::set_directory(const std::string& path)
{
    // Compared with the process's own directory, which the lists always show.
    if (path.empty() || path == current_directory())
        return;
    change_directory(path);
    refresh_directory_controls();
}

void Thauptfenster::refresh_directory_controls()
{
    const std::string here = current_directory();
    laufwerk_->show_volume_of(here);
    show_lists(here);
}

void Thauptfenster::show_lists(const std::string& here)
{
    // One walk of a directory of 100 000 files, not one for each list.
    std::vector<std::string> subdirectories;
    NameList files;
    list_directory(".", dateien_->mask(), [&](std::string_view name) { files.add(name); },
                   [&](std::string_view name) { subdirectories.emplace_back(name); });
    sort_subdirectories(subdirectories);
    files.sort_for_display();
    verzeichnis_->show_directory(here, subdirectories);
    dateien_->show(std::move(files));
}

void Thauptfenster::reread_file_list() { dateien_->reread(); }

void Thauptfenster::switch_to_root(const std::string& root)
{
    error_display_.guard([&] { set_directory(root); });
    laufwerk_->show_volume_of(current_directory());
}

// ---------------------------------------------------------------------------------
// Change handlers

void Thauptfenster::keep_in_range(std::string_view field_name)
{
    int lower = 0;
    int upper = 0;
    for (const RangeLimit& limit : kRangeLimits)
        if (field_name == limit.field) {
            lower = limit.lower;
            upper = limit.upper;
        }
    QLineEdit* field = edit(field_name);
    const std::string typed = field->text().toStdString();
    const std::string kept = text_within_limits(typed, lower, upper);
    if (kept != typed)
        field->setText(QString::fromStdString(kept));  // runs this handler once more
}

void Thauptfenster::position_deleteChange() { keep_in_range("position_delete"); }
void Thauptfenster::anzahl_deleteChange() { keep_in_range("anzahl_delete"); }
void Thauptfenster::position_addChange() { keep_in_range("position_add"); }
void Thauptfenster::digits_numberChange() { keep_in_range("digits_number"); }
void Thauptfenster::position_numberChange() { keep_in_range("position_number"); }
void Thauptfenster::start_numberChange() { keep_in_range("start_number"); }

void Thauptfenster::suchmusterChange()
{
    dateien_->set_mask(suchmuster_->text().toStdString());
    dateien_->reread();
}

// ---------------------------------------------------------------------------------
// Go buttons, timers, menu

void Thauptfenster::go(QTimer* page_timer, Operation operation)
{
    // The timer starts an automated run once; ticks during its boxes find it stopped.
    page_timer->stop();
    if (!files_.formed())
        return;
    error_display_.guard([&] { engine_->go(operation); });
}

void Thauptfenster::ok_deleteClick() { go(delete_timer_, Operation::Delete); }
void Thauptfenster::ok_addClick() { go(add_timer_, Operation::Add); }
void Thauptfenster::ok_numberClick() { go(number_timer_, Operation::Number); }
void Thauptfenster::ok_exchangeClick() { go(exchange_timer_, Operation::Exchange); }

void Thauptfenster::Undo1Click()
{
    if (files_.formed())
        error_display_.guard([&] { undo_->undo_click(); });
}

void Thauptfenster::ConvertACDCdescription1Click()
{
    if (files_.formed())
        error_display_.guard([&] { undo_->convert_click(); });
}

void Thauptfenster::AboutNimbrel1Click() { aboutfenster_->show_centred(); }

// ---------------------------------------------------------------------------------
// Show and close

void Thauptfenster::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!shown_) {
        shown_ = true;
        if (QScreen* screen = this->screen())
            move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, frameGeometry().size(),
                                     screen->availableGeometry())
                     .topLeft());
        FormShow();
    }
}

void Thauptfenster::FormShow()
{
    error_display_.guard([&] {
        files_ = WorkingFiles::in_folder(private_temp_dir());
        session_.set_automation_letter(0);
        automation_->examine(command_line_);
    });
}

bool Thauptfenster::FormCloseQuery()
{
    if (!session_.automated() && boxes_->ask(kCloseTitle, kCloseText, Buttons::OkCancel) != Answer::Ok)
        return false;
    if (files_.formed())
        files_.delete_all();
    return true;
}

void Thauptfenster::closeEvent(QCloseEvent* event)
{
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}
