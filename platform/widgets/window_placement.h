#pragma once
// Where a window of fixed size opens on the screen.
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace nimbrel {

// The top left corner of a window whose frame is `frame` large within the screen's
// `available` area: centred along each side where it fits, otherwise at the area's left
// or top edge, so that the menu bar and the controls near it stay within reach.
QPoint window_position(const QSize& frame, const QRect& available);

// Moves `window` there on its screen.
void place_on_screen(QWidget* window);

} // namespace nimbrel
