#pragma once
#include <QByteArray>
#include <QListWidget>
#include <string>
#include <vector>

namespace nimbrel {

// The subdirectories of `directory` that the list offers: hidden ones (leading dot)
// left out, links to directories taken; sorted without regard to letter case.
std::vector<std::string> list_subdirectories(const std::string& directory);
// The order of list_subdirectories.
void sort_subdirectories(std::vector<std::string>& names);

// The directory list: the path from "/" down to its directory, one indented line per
// level, then that directory's subdirectories. Activating a line (double click,
// Return) emits entry_activated with the line's full path; the owner makes it the
// current directory and calls show_directory.
class DirectoryList : public QListWidget {
    Q_OBJECT
public:
    explicit DirectoryList(QWidget* parent = nullptr);

    void show_directory(const std::string& path);
    // The same with the subdirectories already found and sorted.
    void show_directory(const std::string& path, const std::vector<std::string>& subdirectories);
    const std::string& directory() const { return directory_; }
    // Full path of line `row`.
    std::string path_at(int row) const;

    void set_row_height(int pixels);

signals:
    void entry_activated(const QByteArray& path);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void add_line(const std::string& name, const std::string& path, int depth, bool open);

    std::string directory_;
    int row_height_ = 16;
};

} // namespace nimbrel
