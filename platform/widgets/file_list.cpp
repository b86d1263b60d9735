#include "file_list.h"

#include "platform/dir_search.h"

#include <QFile>
#include <QStyledItemDelegate>
#include <algorithm>
#include <strings.h>
#include <vector>

namespace nimbrel {

namespace {

// Every row as high as the list asks, so that a long list stays uniform and quick.
class RowDelegate : public QStyledItemDelegate {
public:
    RowDelegate(const int& row_height, QObject* parent) : QStyledItemDelegate(parent), row_height_(row_height) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), row_height_};
    }

private:
    const int& row_height_;
};

} // namespace

QStringList matching_files(const std::string& mask, const std::string& directory)
{
    std::vector<std::string> found;
    search_directory(mask, [&](std::string_view name) { found.emplace_back(name); }, directory);
    std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
        const int folded = strcasecmp(a.c_str(), b.c_str());
        return folded != 0 ? folded < 0 : a < b;
    });
    QStringList names;
    names.reserve(static_cast<qsizetype>(found.size()));
    for (const std::string& name : found)
        names.append(QFile::decodeName(QByteArray::fromRawData(name.data(), static_cast<qsizetype>(name.size()))));
    return names;
}

FileList::FileList(QWidget* parent) : QListView(parent), model_(new QStringListModel(this))
{
    setModel(model_);
    setItemDelegate(new RowDelegate(row_height_, this));
    setUniformItemSizes(true);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
}

void FileList::set_row_height(int pixels)
{
    row_height_ = pixels;
    doItemsLayout();
}

void FileList::reread() { model_->setStringList(matching_files(mask_)); }

} // namespace nimbrel
