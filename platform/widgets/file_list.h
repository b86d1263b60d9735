#pragma once
#include <QListView>
#include <QStringList>
#include <QStringListModel>
#include <string>

namespace nimbrel {

// The names a rename process with `mask` would take from `directory`: the engine's own
// directory search, sorted for display without regard to letter case.
QStringList matching_files(const std::string& mask, const std::string& directory = ".");

// The file list: shows what a rename process would work on in the current directory.
// A plain string model with uniform rows keeps a directory of 100 000 files quick.
class FileList : public QListView {
    Q_OBJECT
public:
    explicit FileList(QWidget* parent = nullptr);

    void set_mask(const std::string& mask) { mask_ = mask; }
    const std::string& mask() const { return mask_; }
    // Reads the current directory again.
    void reread();
    QStringList names() const { return model_->stringList(); }
    void set_row_height(int pixels);

private:
    QStringListModel* model_;
    std::string mask_ = "*.*";
    int row_height_ = 13;
};

} // namespace nimbrel
