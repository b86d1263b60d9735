#include "drive_box.h"

#include <QFile>
#include <QLabel>
#include <QStorageInfo>
#include <QWheelEvent>
#include <algorithm>
#include <set>
#include <sys/stat.h>

namespace nimbrel {

namespace {

bool pseudo_file_system(const QByteArray& type)
{
    static const std::set<QByteArray> pseudo = {
        "autofs",     "binfmt_misc", "bpf",      "cgroup",   "cgroup2", "configfs", "debugfs",     "devpts",
        "devtmpfs",   "efivarfs",    "fusectl",  "hugetlbfs", "mqueue", "nsfs",     "proc",        "pstore",
        "ramfs",      "rpc_pipefs",  "securityfs", "selinuxfs", "squashfs", "sysfs", "tmpfs",      "tracefs",
        "fuse.gvfsd-fuse", "fuse.portal", "nfsd"};
    return pseudo.count(type) != 0;
}

} // namespace

std::vector<std::string> mounted_roots()
{
    std::vector<std::string> roots{"/"};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady() || pseudo_file_system(volume.fileSystemType()))
            continue;
        const std::string root = QFile::encodeName(volume.rootPath()).toStdString();
        struct stat st;
        // A bind-mounted file (as /etc/hosts in a container) is no root to switch to.
        if (root.empty() || root[0] != '/' || stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        if (std::find(roots.begin(), roots.end(), root) == roots.end())
            roots.push_back(root);
    }
    std::sort(roots.begin() + 1, roots.end());
    return roots;
}

std::string volume_of(const std::vector<std::string>& roots, const std::string& path)
{
    std::string best;
    for (const std::string& root : roots) {
        const bool holds = root == "/" ? !path.empty() && path[0] == '/'
                                       : path.compare(0, root.size(), root) == 0 &&
                                             (path.size() == root.size() || path[root.size()] == '/');
        if (holds && root.size() > best.size())
            best = root;
    }
    return best;
}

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
