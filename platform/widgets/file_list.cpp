/*
 * Lists the names the engine's directory search finds for a mask. matching_files collects the
 * names into a NameList and sorts them without regard to case. FileNames hands them to the view
 * and decodes a name into text only when the view asks for that row. FileList ties that model to a
 * delegate whose fixed row height can be changed later.
 */
#include "file_list.h"

#include "platform/dir_search.h"

#include <QFile>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cctype>
#include <vector>

namespace nimbrel {

namespace {

// Every row as high as the list asks, so that a long list stays uniform and quick.
class RowDelegate : public QStyledItemDelegate {
public:
    // Keeps a reference to the list's row height rather than a copy, so set_row_height takes
    // effect at the next layout without a new delegate.
    RowDelegate(const int& row_height, QObject* parent) : QStyledItemDelegate(parent), row_height_(row_height) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), row_height_};
    }

private:
    const int& row_height_;
};

QString display_text(std::string_view name)
{
    return QFile::decodeName(QByteArray::fromRawData(name.data(), static_cast<qsizetype>(name.size())));
}

// strcasecmp's order, with the locale's folding looked up once instead of for every
// byte of every comparison.
class FoldedLess {
public:
    FoldedLess()
    {
        for (int c = 0; c < 256; ++c)
            lower_[c] = std::tolower(c);
    }
    bool operator()(std::string_view a, std::string_view b) const
    {
        const std::size_t common = std::min(a.size(), b.size());
        std::size_t i = 0;
        while (i < common && a[i] == b[i])  // equal bytes fold alike
            ++i;
        for (; i < common; ++i) {
            const int x = lower_[static_cast<unsigned char>(a[i])];
            const int y = lower_[static_cast<unsigned char>(b[i])];
            if (x != y)
                return x < y;
        }
        // Names that fold alike over the shorter length put the shorter one first. Names of equal
        // length that fold alike are ordered by their raw bytes, so "README" comes before "readme"
        // because 'R' is below 'r'.
        if (a.size() != b.size())
            return a.size() < b.size();
        return a < b;
    }

private:
    int lower_[256];
};

} // namespace

void NameList::add(std::string_view name)
{
    // Spans hold offsets rather than pointers, so a span still finds its name after an append
    // moves bytes_. Adding "ab" and then "c" gives spans {0,2} and {2,1} over "abc".
    spans_.push_back({bytes_.size(), name.size()});
    bytes_.append(name);
}

void NameList::sort_for_display()
{
    const FoldedLess less;
    const char* bytes = bytes_.data();
    // Only the spans move and the bytes stay in place, so the pointer taken before the sort stays
    // valid throughout it.
    std::sort(spans_.begin(), spans_.end(), [&](const Span& a, const Span& b) {
        return less({bytes + a.start, a.size}, {bytes + b.start, b.size});
    });
}

NameList matching_files(const std::string& mask, const std::string& directory)
{
    NameList found;
    search_directory(mask, [&](std::string_view name) { found.add(name); }, directory);
    found.sort_for_display();
    return found;
}

void FileNames::set_names(NameList names)
{
    beginResetModel();
    names_ = std::move(names);
    endResetModel();
}

int FileNames::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(names_.size());
}

QVariant FileNames::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return display_text(names_[static_cast<std::size_t>(index.row())]);
}

FileList::FileList(QWidget* parent) : QListView(parent), model_(new FileNames(this))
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
    // Makes the view measure its rows again, now that the delegate reads the new height.
    doItemsLayout();
}

void FileList::reread() { model_->set_names(matching_files(mask_)); }

QStringList FileList::names() const
{
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(model_->names().size()));
    // Unlike data(), this decodes every name at once, not only the rows on view.
    for (std::size_t i = 0; i < model_->names().size(); ++i)
        texts.append(display_text(model_->names()[i]));
    return texts;
}

} // namespace nimbrel
