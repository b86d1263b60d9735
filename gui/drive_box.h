#pragma once
#include "platform/mounts.h"

#include <QByteArray>
#include <QComboBox>
#include <functional>
#include <string>
#include <vector>

namespace nimbrel {

// The drive box: lists the roots the user can switch to and shows the one that holds
// the current directory. Choosing a root emits root_chosen; the owner switches the
// directory list and then calls show_volume_of again. The wheel chooses only while the
// box has the focus.
class DriveBox : public QComboBox {
    Q_OBJECT
public:
    explicit DriveBox(QWidget* parent = nullptr);

    void set_roots(std::vector<std::string> roots);
    // Asked again each time the list opens, so newly mounted volumes show up.
    void set_roots_provider(std::function<std::vector<std::string>()> provider) { provider_ = std::move(provider); }
    void showPopup() override;
    const std::vector<std::string>& roots() const { return roots_; }
    void show_volume_of(const std::string& path);
    std::string shown_root() const;

signals:
    void root_chosen(const QByteArray& root);

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    std::vector<std::string> roots_;
    std::function<std::vector<std::string>()> provider_;
};

} // namespace nimbrel
