/*
 * Keeps widgets in the order added and, on each resize, asks the place function for their
 * rectangles, shifted to the area's top-left corner.
 */
#include "placed_layout.h"

#include <QWidget>

namespace nimbrel {

PlacedLayout::PlacedLayout(QWidget* parent, QSize first, QSize smallest, Places places)
    : QLayout(parent), first_(first), smallest_(smallest), places_(std::move(places))
{
    setContentsMargins(0, 0, 0, 0);
}

PlacedLayout::~PlacedLayout()
{
    // Deleting the items leaves their widgets alone; takeAt gives null once the list is empty,
    // which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void PlacedLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* PlacedLayout::itemAt(int index) const { return items_.value(index); }

QLayoutItem* PlacedLayout::takeAt(int index)
{
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

void PlacedLayout::setGeometry(const QRect& area)
{
    QLayout::setGeometry(area);
    // An area below the smallest size is placed as the smallest, so widgets overflow rather than
    // shrink; widgets beyond the places given keep their old geometry.
    const std::vector<QRect> places = places_(area.size().expandedTo(smallest_));
    // The widget's own geometry, not the item's: an item would bound it by the widget's hints.
    for (int i = 0; i < items_.size() && i < static_cast<int>(places.size()); ++i)
        if (QWidget* widget = items_[i]->widget())
            widget->setGeometry(places[static_cast<std::size_t>(i)].translated(area.topLeft()));
}

} // namespace nimbrel
