#include "drive_box.h"

#include <QFile>
#include <algorithm>

namespace nimbrel {

DriveBox::DriveBox(QWidget* parent) : QComboBox(parent)
{
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (index >= 0 && index < static_cast<int>(roots_.size()))
            emit root_chosen(QByteArray::fromStdString(roots_[index]));
    });
}

void DriveBox::set_roots(std::vector<std::string> roots)
{
    roots_ = std::move(roots);
    QSignalBlocker block(this);
    clear();
    for (const std::string& root : roots_)
        addItem(QFile::decodeName(QByteArray::fromStdString(root)));
}

void DriveBox::showPopup()
{
    if (provider_) {
        const std::string shown = shown_root();
        set_roots(provider_());
        const auto found = std::find(roots_.begin(), roots_.end(), shown);
        QSignalBlocker block(this);
        setCurrentIndex(found == roots_.end() ? -1 : static_cast<int>(found - roots_.begin()));
    }
    QComboBox::showPopup();
}

void DriveBox::show_volume_of(const std::string& path)
{
    const std::string root = volume_of(roots_, path);
    const auto found = std::find(roots_.begin(), roots_.end(), root);
    QSignalBlocker block(this);
    setCurrentIndex(found == roots_.end() ? -1 : static_cast<int>(found - roots_.begin()));
}

std::string DriveBox::shown_root() const
{
    const int index = currentIndex();
    return index >= 0 && index < static_cast<int>(roots_.size()) ? roots_[index] : std::string();
}

} // namespace nimbrel
