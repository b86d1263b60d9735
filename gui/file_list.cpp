#include "file_list.h"

#include "platform/dir_search.h"
#include "platform/wildcard.h"

#include "focus_frame.h"

#include <QFile>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cctype>
#include <ctime>
#include <sys/stat.h>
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

// strcasecmp's order, with the locale's folding looked up once instead of for every
// byte of every comparison.
class FoldedLess {
public:
    FoldedLess()
    {
        for (int c = 0; c < 256; ++c)
            lower_[c] = static_cast<unsigned char>(std::tolower(c));
    }
    unsigned char fold(char c) const { return lower_[static_cast<unsigned char>(c)]; }
    bool operator()(std::string_view a, std::string_view b) const
    {
        const std::size_t common = std::min(a.size(), b.size());
        std::size_t i = 0;
        while (i < common && a[i] == b[i])  // equal bytes fold alike
            ++i;
        for (; i < common; ++i) {
            const unsigned char x = fold(a[i]);
            const unsigned char y = fold(b[i]);
            if (x != y)
                return x < y;
        }
        if (a.size() != b.size())
            return a.size() < b.size();
        return a < b;
    }

private:
    unsigned char lower_[256];
};

} // namespace

QString display_name(std::string_view name)
{
    return QFile::decodeName(QByteArray::fromRawData(name.data(), static_cast<qsizetype>(name.size())));
}

void NameList::add(std::string_view name)
{
    spans_.push_back({bytes_.size(), name.size()});
    bytes_.append(name);
}

void NameList::sort_for_display()
{
    const FoldedLess less;
    const char* bytes = bytes_.data();
    // The first 16 folded bytes of a name, as two numbers, decide most comparisons
    // without a look at the names. A name that ends sooner is padded with 0, below
    // every folded byte, as strcasecmp puts a beginning first.
    struct Keyed {
        std::uint64_t first;
        std::uint64_t second;
        Span span;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(spans_.size());
    for (const Span& span : spans_) {
        std::uint64_t key[2] = {0, 0};
        for (std::size_t i = 0; i < 16 && i < span.size; ++i)
            key[i / 8] |= std::uint64_t{less.fold(bytes[span.start + i])} << (56 - 8 * (i % 8));
        keyed.push_back({key[0], key[1], span});
    }
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        if (a.first != b.first)
            return a.first < b.first;
        if (a.second != b.second)
            return a.second < b.second;
        return less({bytes + a.span.start, a.span.size}, {bytes + b.span.start, b.span.size});
    });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        spans_[i] = keyed[i].span;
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
    return display_name(names_[static_cast<std::size_t>(index.row())]);
}

FileList::FileList(QWidget* parent) : QListView(parent), model_(new FileNames(this))
{
    setAccessibleName("Files matching the pattern");
    setModel(model_);
    setItemDelegate(new RowDelegate(row_height_, this));
    setUniformItemSizes(true);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
}

void FileList::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    draw_focus_frame(this);
}

void FileList::set_row_height(int pixels)
{
    row_height_ = pixels;
    doItemsLayout();
}

namespace {

long long nanoseconds(const struct timespec& time) { return time.tv_sec * 1000000000LL + time.tv_nsec; }

// Two changes within one tick of the kernel's clock, or of a file system that keeps whole
// seconds (FAT keeps two), share their modification time: a reading that close to the
// last change may miss the next one.
constexpr long long kClockTickNs = 20000000LL;
constexpr long long kCoarseTickNs = 2000000000LL;

} // namespace

bool FileList::listing_current() const
{
    struct stat st;
    if (stat(".", &st) != 0)
        return false;
    const long long modified = nanoseconds(st.st_mtim);
    const long long tick = st.st_mtim.tv_nsec == 0 ? kCoarseTickNs : kClockTickNs;
    return st.st_dev == reading_.device && st.st_ino == reading_.inode && modified == reading_.modified_ns &&
           reading_.read_ns - modified >= tick;
}

bool FileList::set_mask(const std::string& mask)
{
    mask_ = mask;
    if (listing_current()) {
        show_filtered();
        return false;
    }
    reread();
    return true;
}

void FileList::use_mask(const std::string& mask) { mask_ = mask; }

void FileList::reread() { show_listing(matching_files("*")); }

void FileList::show_listing(NameList every_name)
{
    // What identifies this reading, taken before the names could go stale.
    struct stat st;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    reading_ = {};
    if (stat(".", &st) == 0)
        reading_ = {st.st_dev, st.st_ino, nanoseconds(st.st_mtim), nanoseconds(now)};
    listing_ = std::move(every_name);
    show_filtered();
}

void FileList::show_names(NameList names)
{
    reading_ = {};
    listing_ = NameList();
    model_->set_names(std::move(names));
}

void FileList::show_filtered()
{
    NameList shown;
    if (!mask_.empty())
        for (std::size_t i = 0; i < listing_.size(); ++i)
            if (wildcard_match(mask_, listing_[i]))
                shown.add(listing_[i]);
    model_->set_names(std::move(shown));
}

QStringList FileList::names() const
{
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(model_->names().size()));
    for (std::size_t i = 0; i < model_->names().size(); ++i)
        texts.append(display_name(model_->names()[i]));
    return texts;
}

} // namespace nimbrel
