/*
 * Shows a path as one indented line per level, followed by the subdirectories of that directory.
 * Each item stores its depth and its full path as raw bytes under custom roles. A delegate reads
 * the depth to indent each line and takes its height from the list's row_height_ through a
 * reference. Activating a line emits the stored path, which the owner then passes back to
 * show_directory.
 */
#include "directory_list.h"

#include "focus_frame.h"

#include "platform/dir_search.h"

#include <QApplication>
#include <QFile>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>
#include <strings.h>

namespace nimbrel {

namespace {

constexpr int kDepthRole = Qt::UserRole;
// Paths are stored as bytes, so names that do not decode cleanly still come back unchanged.
constexpr int kPathRole = Qt::UserRole + 1;
constexpr int kIndent = 12;

// Draws each line indented by its depth in the tree.
class IndentDelegate : public QStyledItemDelegate {
public:
    // The delegate holds a reference to the list's row_height_, so set_row_height takes effect at
    // the next layout without replacing the delegate.
    IndentDelegate(int& row_height, QObject* parent) : QStyledItemDelegate(parent), row_height_(row_height) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem indented(option);
        // At depth 2 the line starts 24 pixels to the right.
        indented.rect.setLeft(option.rect.left() + kIndent * index.data(kDepthRole).toInt());
        QStyledItemDelegate::paint(painter, indented, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The width grows by the same indent, so the horizontal extent covers the shifted text.
        size.setWidth(size.width() + kIndent * index.data(kDepthRole).toInt());
        size.setHeight(row_height_);
        return size;
    }

private:
    int& row_height_;
};

} // namespace

std::vector<std::string> list_subdirectories(const std::string& directory)
{
    std::vector<std::string> names;
    list_directory(directory, {}, {}, [&](std::string_view name) { names.emplace_back(name); });
    sort_subdirectories(names);
    return names;
}

void sort_subdirectories(std::vector<std::string>& names)
{
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int folded = strcasecmp(a.c_str(), b.c_str());
        // Names equal but for case fall back to a byte order, so "Docs" comes before "docs". This
        // gives the same order for the same names every time.
        return folded != 0 ? folded < 0 : a < b;
    });
}

DirectoryList::DirectoryList(QWidget* parent) : QListWidget(parent)
{
    setAccessibleName("Directory");
    setItemDelegate(new IndentDelegate(row_height_, this));
    setUniformItemSizes(true);
    setEditTriggers(NoEditTriggers);
    connect(this, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { emit entry_activated(item->data(kPathRole).toByteArray()); });
}

void DirectoryList::paintEvent(QPaintEvent* event)
{
    QListWidget::paintEvent(event);
    draw_focus_frame(this);
}

void DirectoryList::set_row_height(int pixels)
{
    row_height_ = pixels;
    // doItemsLayout asks the delegate for sizes again, so the new height applies.
    doItemsLayout();
}

void DirectoryList::add_line(const std::string& name, const std::string& path, int depth, bool open)
{
    auto* item = new QListWidgetItem(QFile::decodeName(QByteArray::fromStdString(name)), this);
    item->setIcon(style()->standardIcon(open ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon));
    item->setData(kDepthRole, depth);
    item->setData(kPathRole, QByteArray::fromStdString(path));
}

void DirectoryList::show_directory(const std::string& path) { show_directory(path, list_subdirectories(path)); }

void DirectoryList::show_directory(const std::string& path, const std::vector<std::string>& subdirectories)
{
    directory_ = path;
    clear();
    add_line("/", "/", 0, true);
    int depth = 0;
    std::string walked;
    std::size_t start = 1;
    // For "/usr//lib/" this adds "usr" at depth 1 and "lib" at depth 2, and walked ends as
    // "/usr/lib". The empty pieces from the doubled and trailing slashes add no line.
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start) {
            walked += "/" + path.substr(start, end - start);
            add_line(path.substr(start, end - start), walked, ++depth, true);
        }
        start = end + 1;
    }
    // The last line added is the directory itself; for "/" it is the root line at row 0.
    const int current_row = count() - 1;
    // Children of the root become "/name" rather than "//name".
    const std::string prefix = walked.empty() ? std::string("/") : walked + "/";
    for (const std::string& name : subdirectories)
        add_line(name, prefix + name, depth + 1, false);
    setCurrentRow(current_row);
    scrollToItem(item(current_row), PositionAtCenter);
}

std::string DirectoryList::path_at(int row) const
{
    const QListWidgetItem* line = item(row);
    // A row outside the list gives an empty path.
    return line ? line->data(kPathRole).toByteArray().toStdString() : std::string();
}

} // namespace nimbrel
