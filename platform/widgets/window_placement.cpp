/*
 * Computes the top left corner at which a window opens on its screen, and moves the window there.
 */
#include "window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace nimbrel {

QPoint window_position(const QSize& frame, const QRect& available)
{
    const auto along = [](int start, int room, int extent) {
        // Centred where it fits, otherwise at the start: a frame 560 wide in 1920 starting at 0
        // gives 0 + 1360/2 = 680.
        return extent <= room ? start + (room - extent) / 2 : start;
    };
    return {along(available.left(), available.width(), frame.width()),
            along(available.top(), available.height(), frame.height())};
}

void place_on_screen(QWidget* window)
{
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen)
        window->move(window_position(window->frameGeometry().size(), screen->availableGeometry()));
}

} // namespace nimbrel
