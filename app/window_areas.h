#pragma once
// Where the directory list, the file list and the pages stand in the window's client area
// of any size. At the first size each stands where it always stood; a larger window gives
// its room to them (the pages' own controls keep their places at the top left of a page);
// a window smaller than the first size, on a small screen, takes the room from the lists
// only, never from a page.
#include <QRect>
#include <QSize>

namespace nimbrel {

struct WindowAreas {
    QRect directory_list;
    QRect file_list;
    QRect pages;
};

// The client area's size when the window opens (where the screen allows).
QSize first_client_size();
// The smallest client area: the lists at their least, the pages whole.
QSize smallest_client_size();
// The areas in a client area of `client` (no smaller than the smallest).
WindowAreas window_areas(const QSize& client);

} // namespace nimbrel
