#pragma once
#include <QAbstractListModel>
#include <QListView>
#include <QStringList>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

// A file name as the lists show it: its bytes decoded as the system names files.
QString display_name(std::string_view name);

// Names kept back to back in one block: a directory of 100 000 files costs two
// allocations, not 100 000.
class NameList {
public:
    void add(std::string_view name);
    std::size_t size() const { return spans_.size(); }
    std::string_view operator[](std::size_t i) const { return {bytes_.data() + spans_[i].start, spans_[i].size}; }
    // Without regard to letter case, as strcasecmp orders them; names equal but for
    // letter case by their bytes.
    void sort_for_display();

private:
    struct Span {
        std::size_t start;
        std::size_t size;
    };
    std::string bytes_;
    std::vector<Span> spans_;
};

// The names a rename process with `mask` would take from `directory`: the engine's own
// directory search, sorted for display.
NameList matching_files(const std::string& mask, const std::string& directory = ".");

// The file list's rows. A name becomes display text only when the view asks for its row.
class FileNames : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void set_names(NameList names);
    const NameList& names() const { return names_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    NameList names_;
};

// The file list: shows what a rename process would work on in the current directory.
// Uniform rows and text made only for the rows shown keep a directory of 100 000 files
// quick.
class FileList : public QListView {
    Q_OBJECT
public:
    explicit FileList(QWidget* parent = nullptr);

    void set_mask(const std::string& mask) { mask_ = mask; }
    const std::string& mask() const { return mask_; }
    // Reads the current directory again.
    void reread();
    // Shows names found with mask() and sorted for display.
    void show(NameList names);
    // The rows' texts, in their order.
    QStringList names() const;
    void set_row_height(int pixels);

private:
    FileNames* model_;
    std::string mask_ = "*.*";
    int row_height_ = 13;
};

} // namespace nimbrel
