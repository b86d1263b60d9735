#pragma once
// Where a window opens on the screen, and how it is made to fit there.
#include <QMargins>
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

// The frame of `window` around its client area. An X11 window manager tells it only once
// the window is mapped: until then, a title bar and borders as the style draws them.
QMargins frame_margins(const QWidget* window);
// The window with its frame, as frame_margins has it.
QRect frame_rect(const QWidget* window);

// Moves `window` there on its screen.
void place_on_screen(QWidget* window);

// How a window was made to fit the screen's available area.
enum class ScreenFit {
    AsItIs,    // it fits at its size
    Shrunk,    // made as large as the area allows, not below its minimum size
    Scrolled,  // smaller than its minimum size: its client area scrolls (kClientScrollName)
};

// A window larger than the screen's `available` area (a small screen, a large scale factor)
// is made smaller, down to its minimum size; where even that does not fit, its client area
// goes into a scroll area as large as the screen allows, so that every control can still
// be reached.
[[nodiscard]] ScreenFit fit_on_screen(QMainWindow* window, const QRect& available);

} // namespace nimbrel
