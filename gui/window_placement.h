#pragma once
// Where a window of fixed size opens on the screen.
#include <QPoint>
#include <QRect>
#include <QSize>

class QMainWindow;
class QWidget;

namespace nimbrel {

// The object name of the scroll area that holds a window's client area where it does not fit.
inline constexpr const char* kClientScrollName = "client_scroll";

// The top left corner of a window whose frame is `frame` large within the screen's
// `available` area: centred along each side where it fits, otherwise at the area's left
// or top edge, so that the menu bar and the controls near it stay within reach.
QPoint window_position(const QSize& frame, const QRect& available);

// Moves `window` there on its screen.
void place_on_screen(QWidget* window);

// A window of fixed size larger than the screen's `available` area (a small screen, a large
// scale factor): its client area goes into a scroll area as large as the screen allows, so
// that every control can still be reached. False where the window fits as it is.
bool scroll_where_larger_than(QMainWindow* window, const QRect& available);

} // namespace nimbrel
