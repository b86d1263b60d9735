/*
 * Shows a folder as a flat list drawn like a tree: an open line for the root and for each folder
 * on the path down to it, then its subfolders, closed, one level deeper. Each line keeps its depth
 * and full path as item data. The delegate indents each line by that depth, and activating a line
 * emits its path. The delegate reads the list's row height through a reference, so set_row_height
 * takes effect at the next layout.
 */
#include "directory_list.h"

#include <QApplication>
#include <QFile>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>

namespace nimbrel {

namespace {

constexpr int kDepthRole = Qt::UserRole;
constexpr int kPathRole = Qt::UserRole + 1;
constexpr int kIndent = 12;

// Draws each line indented by its depth in the tree.
class IndentDelegate : public QStyledItemDelegate {
public:
    IndentDelegate(int& row_height, QObject* parent) : QStyledItemDelegate(parent), row_height_(row_height) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem indented(option);
        // Depth 2 moves the left edge 24 pixels right.
        indented.rect.setLeft(option.rect.left() + kIndent * index.data(kDepthRole).toInt());
        QStyledItemDelegate::paint(painter, indented, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The width grows by the same indent, so that a deep name is not cut off.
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
    DIR* dir = opendir(directory.c_str());
    if (!dir)
        return names;
    // fstatat resolves each name relative to this open directory.
    const int dir_fd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        // Skips hidden names, and with them "." and "..".
        if (entry->d_name[0] == '.')
            continue;
        bool is_dir = entry->d_type == DT_DIR;
        // Flags 0 follow a link, so a link to a folder is listed; DT_UNKNOWN comes from file
        // systems that do not fill d_type.
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat st;
            is_dir = fstatat(dir_fd, entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        if (is_dir)
            names.emplace_back(entry->d_name);
    }
    closedir(dir);
    // Case-folded order, with ties broken bytewise so that the order is total: "B" sorts before
    // "b".
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int folded = strcasecmp(a.c_str(), b.c_str());
        return folded != 0 ? folded < 0 : a < b;
    });
    return names;
}

DirectoryList::DirectoryList(QWidget* parent) : QListWidget(parent)
{
    setItemDelegate(new IndentDelegate(row_height_, this));
    setUniformItemSizes(true);
    setEditTriggers(NoEditTriggers);
    connect(this, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { emit entry_activated(item->data(kPathRole).toByteArray()); });
}

void DirectoryList::set_row_height(int pixels)
{
    row_height_ = pixels;
    // Makes the view ask for the size hints again, now with the new height.
    doItemsLayout();
}

void DirectoryList::add_line(const std::string& name, const std::string& path, int depth, bool open)
{
    auto* item = new QListWidgetItem(QFile::decodeName(QByteArray::fromStdString(name)), this);
    item->setIcon(style()->standardIcon(open ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon));
    item->setData(kDepthRole, depth);
    // The path stays raw bytes, so that a name not valid in the locale still comes back unchanged.
    item->setData(kPathRole, QByteArray::fromStdString(path));
}

void DirectoryList::show_directory(const std::string& path)
{
    directory_ = path;
    clear();
    add_line("/", "/", 0, true);
    int depth = 0;
    std::string walked;
    // Starts after the leading '/'. For "/usr/lib": lines "/" at depth 0, "usr" (path "/usr") at
    // 1, and "lib" ("/usr/lib") at 2.
    std::size_t start = 1;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        // Skips the empty parts that "//" or a trailing '/' leave.
        if (end > start) {
            walked += "/" + path.substr(start, end - start);
            add_line(path.substr(start, end - start), walked, ++depth, true);
        }
        start = end + 1;
    }
    // The last line on the path, taken before its subfolders are added.
    const int current_row = count() - 1;
    // At the root the prefix is "/", so that a child's path is "/usr" and not "//usr".
    const std::string prefix = walked.empty() ? std::string("/") : walked + "/";
    for (const std::string& name : list_subdirectories(path))
        add_line(name, prefix + name, depth + 1, false);
    setCurrentRow(current_row);
    scrollToItem(item(current_row), PositionAtCenter);
}

std::string DirectoryList::path_at(int row) const
{
    const QListWidgetItem* line = item(row);
    // An empty path for a row that does not exist.
    return line ? line->data(kPathRole).toByteArray().toStdString() : std::string();
}

} // namespace nimbrel
