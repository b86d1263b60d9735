#pragma once

class QAbstractItemView;

namespace nimbrel {

// Draws the style's focus frame around the inside of `view` while it has the focus; call
// at the end of its paintEvent. An item view shows its focus only on its current row, in a
// colour close to the selection's (Fusion), or not at all when no row is current; the
// frame shows it with any row, or none.
void draw_focus_frame(QAbstractItemView* view);

} // namespace nimbrel
