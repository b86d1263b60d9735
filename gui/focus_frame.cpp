/*
 * Paints the style's focus rectangle over the whole viewport of a focused item view, passing the
 * viewport's background colour to the style.
 */
#include "focus_frame.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyleOptionFocusRect>

namespace nimbrel {

void draw_focus_frame(QAbstractItemView* view)
{
    if (!view->hasFocus())
        return;
    QPainter painter(view->viewport());
    QStyleOptionFocusRect focus;
    focus.initFrom(view);
    focus.rect = view->viewport()->rect();
    focus.backgroundColor = view->palette().color(view->viewport()->backgroundRole());
    view->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, view);
}

} // namespace nimbrel
