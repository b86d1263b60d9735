#include "window_placement.h"

#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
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

namespace {

// Whether the window system has told the frame around the window. While an X11 window
// manager puts its frame around the window, Qt may take the frame for a window of 1x1.
bool frame_known(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    return frame != window->geometry() && frame.contains(window->geometry());
}

} // namespace

QMargins frame_margins(const QWidget* window)
{
    if (frame_known(window)) {
        const QRect frame = window->frameGeometry();
        const QRect client = window->geometry();
        return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                frame.bottom() - client.bottom()};
    }
    if (QGuiApplication::platformName() != "xcb")
        return {};
    const int border = window->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
    const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    return {border, title + border, border, border};
}

QRect frame_rect(const QWidget* window) { return window->geometry().marginsAdded(frame_margins(window)); }

void place_on_screen(QWidget* window)
{
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QMargins frame = frame_margins(window);
    QPoint corner = window_position(window->size().grownBy(frame), screen->availableGeometry());
    // Qt places a window by the corner of its frame once it knows the frame, by the corner
    // of its client area before: the title bar must not go off the screen.
    if (!frame_known(window))
        corner += QPoint(frame.left(), frame.top());
    window->move(corner);
}

ScreenFit fit_on_screen(QMainWindow* window, const QRect& available)
{
    const QSize room = available.size().shrunkBy(frame_margins(window));
    const QSize size = window->size();
    if (size.width() <= room.width() && size.height() <= room.height())
        return ScreenFit::AsItIs;
    const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
    if (least.width() <= room.width() && least.height() <= room.height()) {
        window->resize(size.boundedTo(room));
        return ScreenFit::Shrunk;
    }
    auto* scroll = new QScrollArea;
    scroll->setObjectName(kClientScrollName);
    scroll->setFrameShape(QFrame::NoFrame);
    // The client area takes the room there is and scrolls where it needs more.
    scroll->setWidgetResizable(true);
    scroll->setWidget(window->takeCentralWidget());
    window->setCentralWidget(scroll);
    window->layout()->activate();  // the minimum size is the scroll area's now
    window->resize(size.boundedTo(room));
    return ScreenFit::Scrolled;
}

} // namespace nimbrel
