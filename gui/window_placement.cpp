#include "window_placement.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QWidget>
#include <algorithm>

namespace nimbrel {

QPoint window_position(const QSize& frame, const QRect& available)
{
    const auto along = [](int start, int room, int extent) {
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

bool scroll_where_larger_than(QMainWindow* window, const QRect& available)
{
    const QSize frame = window->frameGeometry().size() - window->geometry().size();
    const QSize room = available.size() - frame;
    const QSize needed = window->size();
    if (needed.width() <= room.width() && needed.height() <= room.height())
        return false;
    auto* scroll = new QScrollArea;
    scroll->setObjectName(kClientScrollName);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(window->takeCentralWidget());
    window->setCentralWidget(scroll);
    window->setFixedSize(std::min(needed.width(), room.width()), std::min(needed.height(), room.height()));
    return true;
}

} // namespace nimbrel
