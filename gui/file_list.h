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
// The file list keeps every name a rename process could take in its directory, whatever
// the mask, and filters them again when the mask changes: typing a pattern costs no
// reading of a large directory. It reads the directory again when its modification time
// shows a change (or may hide one: a change in the same coarse tick as the reading).
class FileList : public QListView {
    Q_OBJECT
public:
    explicit FileList(QWidget* parent = nullptr);

    // Shows the names of the current directory that `mask` takes; true when it had to read
    // the directory again for them (its files changed since the last reading).
    bool set_mask(const std::string& mask);
    const std::string& mask() const { return mask_; }
    // The mask for the next listing shown, without showing anything now.
    void use_mask(const std::string& mask);
    // Reads the current directory again.
    void reread();
    // Shows `every_name` (every name a process could take in the current directory, sorted
    // for display) filtered by the mask, and keeps it for the next masks.
    void show_listing(NameList every_name);
    // Shows `names` as they are, whatever the mask; the next mask reads the directory again.
    void show_names(NameList names);
    // The rows' texts, in their order.
    QStringList names() const;
    void set_row_height(int pixels);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The listing still shows the current directory.
    bool listing_current() const;
    void show_filtered();

    FileNames* model_;
    std::string mask_ = "*.*";
    NameList listing_;
    struct Reading {
        unsigned long long device = 0;
        unsigned long long inode = 0;
        long long modified_ns = -1;
        long long read_ns = 0;
    } reading_;
    int row_height_ = 13;
};

} // namespace nimbrel
