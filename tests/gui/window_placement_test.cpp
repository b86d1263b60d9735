// Where a window goes on the screen.
#include "gui/window_placement.h"

#include <gtest/gtest.h>
#include <vector>

namespace nimbrel::test {
namespace {

struct PlaceCase {
    QSize frame;
    QRect available;
    QPoint expected;
};

TEST(WindowPlacement, CentredWhereItFitsOtherwiseAtTheTopLeftOfTheAvailableArea)
{
    const std::vector<PlaceCase> cases = {
        {{752, 554}, {0, 0, 1280, 1024}, {264, 235}},
        // QT_SCALE_FACTOR=2 on 1280x1024: the screen is 640x512 of the window's pixels.
        {{752, 554}, {0, 0, 640, 512}, {0, 0}},
        {{752, 554}, {0, 24, 640, 488}, {0, 24}},
        // Too wide only, or too high only: centred along the side that fits.
        {{752, 400}, {0, 0, 640, 512}, {0, 56}},
        {{500, 554}, {0, 0, 640, 512}, {70, 0}},
        // A second screen to the right of the first.
        {{900, 500}, {1280, 0, 800, 600}, {1280, 50}},
        {{800, 600}, {1280, 0, 800, 600}, {1280, 0}},
    };
    for (const PlaceCase& c : cases)
        EXPECT_EQ(window_position(c.frame, c.available), c.expected)
            << c.frame.width() << "x" << c.frame.height() << " in " << c.available.width() << "x"
            << c.available.height();
}

} // namespace
} // namespace nimbrel::test
