#include "drive_box.h"

#include <QFile>
#include <QLabel>
#include <QWheelEvent>
#include <algorithm>

namespace nimbrel {

DriveBox::DriveBox(QWidget* parent) : QComboBox(parent)
{
    setAccessibleName("Volume");
    // Screen readers on Linux take a combo box's name from the label that stands for it
    // (its text is taken for the name otherwise); none stands beside the box, so an unseen
    // one does.
    if (parent) {
        auto* label = new QLabel(accessibleName(), parent);
        label->setBuddy(this);
        label->setGeometry(QRect());
        label->hide();
    }
    // Without wheel focus: a wheel turn over the box does not make it the focus and switch.
    setFocusPolicy(Qt::StrongFocus);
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

void DriveBox::wheelEvent(QWheelEvent* event)
{
    // Switching the volume changes the directory: only a box the user works in follows the
    // wheel; the page around it scrolls past it.
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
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
