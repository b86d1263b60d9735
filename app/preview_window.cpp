#include "preview_window.h"

#include "plan_rows.h"

#include "engine/control_names.h"
#include "gui/qt_text.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QKeyEvent>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

namespace nimbrel {

namespace {

constexpr int kWidth = 560;
constexpr int kNameColumnWidth = 150;
constexpr int kGap = 8;
constexpr int kNarrowest = 400;  // the two name columns and some of the note

// Names lose their middle where they are too long, keeping the extension; notes their end.
class NoteDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->textElideMode = Qt::ElideRight;
    }
};

// `a` drawn over `b` with `share` of its strength.
QColor mixed(const QColor& a, const QColor& b, double share)
{
    return QColor::fromRgbF(static_cast<float>(a.redF() * share + b.redF() * (1 - share)),
                            static_cast<float>(a.greenF() * share + b.greenF() * (1 - share)),
                            static_cast<float>(a.blueF() * share + b.blueF() * (1 - share)));
}

} // namespace

PreviewWindow::PreviewWindow(QWidget* parent, Input input)
    : QWidget(parent, Qt::Window),
      input_(std::move(input)),
      model_(new PlanTable(this)),
      sorted_(new QSortFilterProxyModel(this)),
      view_(new QTreeView(this)),
      count_(new QLabel(this)),
      order_(new QLabel(this)),
      worker_(std::make_unique<PlanWorker>([this](PlanWorker::Result result) {
          // The rows made on the worker's thread, then handed to the window's.
          auto rows = std::make_shared<const RenamePlanRows>(std::move(result.plan));
          QMetaObject::invokeMethod(
              this, [this, id = result.id, rows = std::move(rows)] { show_plan(id, rows); }, Qt::QueuedConnection);
      }))
{
    setObjectName(qt_text(control::preview_window));
    setWindowTitle("Preview new names");

    view_->setObjectName(qt_text(control::preview_table));
    sorted_->setSourceModel(model_);
    view_->setModel(sorted_);
    view_->setRootIsDecorated(false);
    view_->setItemsExpandable(false);
    view_->setUniformRowHeights(true);
    view_->setAllColumnsShowFocus(true);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setTextElideMode(Qt::ElideMiddle);
    view_->header()->setStretchLastSection(true);
    view_->header()->setSectionsMovable(false);
    view_->header()->resizeSection(PlanTable::OldName, kNameColumnWidth);
    view_->header()->resizeSection(PlanTable::NewName, kNameColumnWidth);
    view_->setItemDelegateForColumn(PlanTable::Note, new NoteDelegate(view_));
    connect(view_->header(), &QHeaderView::sectionResized, this, [this](int column) {
        if (!fitting_columns_ && column != PlanTable::Note)
            columns_set_by_user_ = true;
    });
    // The run's order until a column's title is clicked; a third click brings it back.
    view_->header()->setSortIndicator(-1, Qt::AscendingOrder);
    view_->header()->setSortIndicatorClearable(true);
    view_->setSortingEnabled(true);

    count_->setObjectName(qt_text(control::preview_count));
    count_->setWordWrap(true);
    count_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    count_->setText("Working out the new names...");

    order_->setObjectName(qt_text(control::preview_order));
    order_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    order_->hide();
    // A new name typed over the planned one: a double click, F2 or typing on the row.
    view_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    connect(model_, &PlanTable::name_typed, this, &PreviewWindow::name_typed);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(order_);
    layout->addWidget(view_, 1);
    layout->addWidget(count_);
    choose_colours();

    pause_.setSingleShot(true);
    pause_.setTimerType(Qt::PreciseTimer);  // a coarse one may end the pause 5 % early or late
    pause_.setInterval(kPreviewPauseMs);
    connect(&pause_, &QTimer::timeout, this, &PreviewWindow::request_plan);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &PreviewWindow::directory_changed);

    const Beside beside = input_.beside();
    resize(kWidth, beside.frame.height() - beside.frame_margins.height());
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::open()
{
    if (!placed_) {
        placed_ = true;
        const Beside beside = input_.beside();
        if (beside.screen) {
            // Not shown yet, the window has no frame of its own: it will get one like the
            // main window's.
            const QRect available = beside.screen->availableGeometry();
            const int margins = beside.frame_margins.width();
            resize(width_beside(beside.frame, width() + margins, available) - margins, height());
            move(place_beside(beside.frame, beside.pages_left, size() + beside.frame_margins, available));
        }
    }
    if (isVisible())
        raise();
    show();
    request_plan();
}

bool PreviewWindow::up_to_date() const { return !pause_.isActive() && shown_ == requested_; }

QPoint PreviewWindow::place_beside(const QRect& main_frame, int pages_left, const QSize& frame,
                                   const QRect& available)
{
    const int right = main_frame.right() + 1 + kGap;
    const int left = main_frame.left() - kGap - frame.width();
    int x = 0;
    if (right + frame.width() <= available.right() + 1)
        x = right;
    else if (left >= available.left())
        x = left;
    else
        x = std::clamp(pages_left - kGap - frame.width(), available.left(),
                       std::max(available.left(), available.right() + 1 - frame.width()));
    const int y = std::clamp(main_frame.top(), available.top(),
                             std::max(available.top(), available.bottom() + 1 - frame.height()));
    return {x, y};
}

int PreviewWindow::width_beside(const QRect& main_frame, int wanted, const QRect& available)
{
    const int room = std::max(available.right() - main_frame.right() - kGap, main_frame.left() - available.left() - kGap);
    return room < wanted && room >= kNarrowest ? room : wanted;
}

void PreviewWindow::fields_changed()
{
    if (isVisible())
        pause_.start();  // again: the plan waits for a pause in typing
}

void PreviewWindow::files_changed()
{
    ++files_generation_;
    fields_changed();
}

void PreviewWindow::read_again()
{
    ++files_generation_;
    request_plan();
}

// Files came or went: planned after the pause, which further events do not push back, so
// that a directory that keeps changing is planned at most once a pause.
void PreviewWindow::directory_changed()
{
    ++files_generation_;
    if (isVisible() && !pause_.isActive())
        pause_.start();
}

void PreviewWindow::watch(const std::string& directory)
{
    const QString path = QString::fromStdString(directory);
    const QStringList watched = watcher_.directories();
    if (watched.size() == 1 && watched.front() == path)
        return;
    if (!watched.isEmpty())
        watcher_.removePaths(watched);
    // Without a watch (the system's limit reached) the preview still follows the fields.
    if (!path.isEmpty())
        watcher_.addPath(path);
}

void PreviewWindow::request_plan()
{
    pause_.stop();
    PlanWorker::Request request;
    request.id = ++requested_;
    static_cast<PlanInput&>(request) = input_.plan();
    // Names typed are those of the files of one directory.
    if (!requested_directory_.empty() && request.directory != requested_directory_ &&
        !request.fields.by_hand.empty() && input_.set_typed) {
        input_.set_typed({});
        request.fields.by_hand = {};
    }
    requested_directory_ = request.directory;
    requested_operation_ = request.operation;
    requested_order_ = file_order_of_item(request.fields.item_index(control::template_order));
    requested_typed_ = request.fields.by_hand;
    watch(request.directory);
    request.files_generation = files_generation_;
    worker_->request(std::move(request));
}

void PreviewWindow::show_plan(std::uint64_t id, std::shared_ptr<const RenamePlanRows> rows)
{
    if (id != requested_)
        return;  // the fields changed since: a newer plan is on its way
    shown_ = id;
    const RenamePlan& plan = rows->plan();
    QString count = QString::fromStdString(plan_summary(plan));
    if (!plan.stop.empty())
        count += "\n" + QString::fromStdString(plan.stop);
    count_->setText(count);
    const bool template_page = requested_operation_ == Operation::Template;
    order_->setVisible(template_page);
    if (template_page)
        order_->setText(qt_text("{n} and {c} count the files " + file_order_caption(requested_order_)));
    model_->set_names_editable(template_page && !plan.refused);
    shown_rows_ = rows;
    model_->set_rows(std::move(rows));
    fit_name_columns();
    drop_untaken_names(*shown_rows_);
    emit plan_shown();
}

void PreviewWindow::name_typed(int row, const QString& name)
{
    if (!shown_rows_ || !input_.typed || row < 0 || static_cast<std::size_t>(row) >= shown_rows_->size())
        return;
    const PlanRow shown = shown_rows_->row(static_cast<std::size_t>(row));
    const std::string old_name(shown.old_name);
    const std::string typed = name.toStdString();
    NamesByHand names = input_.typed();
    const auto kept = names.names.find(old_name);
    // What the fields planned: kept from the first name typed for the file.
    const std::string planned = kept != names.names.end() && kept->second.planned ? *kept->second.planned
                                                                                   : std::string(shown.new_name);
    if (typed == planned)
        names.names.erase(old_name);
    else
        names.names[old_name] = {typed, planned};
    input_.set_typed(std::move(names));
    request_plan();
}

void PreviewWindow::drop_untaken_names(const RenamePlanRows& rows)
{
    if (requested_typed_.names.empty() || !input_.typed || requested_operation_ != Operation::Template ||
        rows.plan().refused)
        return;
    NamesByHand now = input_.typed();
    bool dropped = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const PlanRow row = rows.row(i);
        const auto asked = requested_typed_.names.find(row.old_name);
        if (asked == requested_typed_.names.end() || row.new_name == asked->second.typed)
            continue;
        const auto current = now.names.find(row.old_name);
        if (current != now.names.end() && current->second.typed == asked->second.typed) {
            now.names.erase(current);
            dropped = true;
        }
    }
    if (dropped)
        input_.set_typed(std::move(now));
}

// The name columns as wide as their widest names, so that names show whole, until the user
// sets a width of their own.
void PreviewWindow::fit_name_columns()
{
    if (columns_set_by_user_)
        return;
    const QFontMetrics metrics(view_->font());
    // The cell's own margins and the sort indicator's room.
    const int margins = 2 * view_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 12;
    fitting_columns_ = true;
    for (const PlanTable::Column column : {PlanTable::OldName, PlanTable::NewName})
        view_->header()->resizeSection(column, std::max(kNameColumnWidth, model_->names_width(column, metrics) + margins));
    fitting_columns_ = false;
}

void PreviewWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier)
        read_again();
    else if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        close();
    else
        QWidget::keyPressEvent(event);
}

void PreviewWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        choose_colours();
}

// Red that reads well on the palette's background, light or dark; grey halfway between
// the text and the background.
void PreviewWindow::choose_colours()
{
    // The window's own palette: the table takes it over only after this event.
    const QPalette& palette = this->palette();
    const QColor base = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);
    const bool dark = base.lightnessF() < 0.5;
    model_->set_colours(dark ? QColor(255, 120, 120) : QColor(190, 0, 0), mixed(text, base, 0.55));
}

} // namespace nimbrel
