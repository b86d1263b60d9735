#pragma once
// A layout that places its widgets by a function of the area's size, for a window whose
// controls have fixed places at its first size and whose lists take the room of a larger
// one. Its size hint is the first size, its minimum the smallest the function allows.
#include <QLayout>
#include <QList>
#include <functional>
#include <vector>

namespace nimbrel {

class PlacedLayout : public QLayout {
public:
    // `places` gives, for an area's size, the place of each widget in the order added.
    using Places = std::function<std::vector<QRect>(const QSize&)>;
    PlacedLayout(QWidget* parent, QSize first, QSize smallest, Places places);
    ~PlacedLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override { return first_; }
    QSize minimumSize() const override { return smallest_; }
    void setGeometry(const QRect& area) override;

private:
    QList<QLayoutItem*> items_;
    QSize first_;
    QSize smallest_;
    Places places_;
};

} // namespace nimbrel
