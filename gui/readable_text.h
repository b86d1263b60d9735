#pragma once
// Coloured text that stays readable on whatever the style and palette paint behind it.
#include <QColor>

class QLabel;
class QWidget;

namespace nimbrel {

// The contrast ratio of two colours by their relative luminance (WCAG 2): from 1 (alike)
// to 21 (black on white).
double contrast_ratio(const QColor& a, const QColor& b);

// `ink` itself when its contrast to `background` reaches `ratio`; otherwise the colour of
// ink's hue and saturation whose lightness reaches it with the least change (black or
// white where none does).
QColor readable_on(const QColor& ink, const QColor& background, double ratio);

// The colour that the parents of `widget` paint where it stands (the most frequent one
// there), the window's own background included.
QColor background_behind(QWidget* widget);

// Shows the text of `label` in `ink`, made readable on what lies behind it (contrast 3:1,
// enough for text this size to be read) whenever the label shows and, while it shows, once
// the palette or the style has changed.
void show_readable(QLabel* label, const QColor& ink);

} // namespace nimbrel
