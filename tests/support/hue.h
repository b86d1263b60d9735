#pragma once
#include <QColor>
#include <algorithm>
#include <cstdlib>

namespace nimbrel::test {

// How far apart two colours' hues are on the colour wheel, in degrees.
inline int hue_distance(const QColor& a, const QColor& b)
{
    const int apart = std::abs(a.hslHue() - b.hslHue()) % 360;
    return std::min(apart, 360 - apart);
}

} // namespace nimbrel::test
