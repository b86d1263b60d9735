#include "page_control.h"

#include <QStyleOptionTab>
#include <QStylePainter>

namespace nimbrel {

PageTabBar::PageTabBar(QWidget* parent) : QTabBar(parent)
{
    // Some styles elide captions they think too long for their padding.
    setElideMode(Qt::ElideNone);
    setUsesScrollButtons(false);
    setExpanding(false);
}

QSize PageTabBar::tabSizeHint(int index) const
{
    QSize size = QTabBar::tabSizeHint(index);
    size.setWidth(fontMetrics().horizontalAdvance(tabText(index)) + 2 * kCaptionPadding);
    return size;
}

QSize PageTabBar::minimumTabSizeHint(int index) const { return tabSizeHint(index); }

QStyleOptionTab PageTabBar::caption_option(const QStyleOptionTab& tab) const
{
    QStyleOptionTab caption(tab);
    const QRect styles = style()->subElementRect(QStyle::SE_TabBarTabText, &tab, this);
    const QRect wanted = tab.rect.adjusted(kCaptionPadding, 0, -kCaptionPadding, 0);
    caption.rect.adjust(wanted.left() - styles.left(), 0, wanted.right() - styles.right(), 0);
    return caption;
}

QRect PageTabBar::caption_rect(int index) const
{
    QStyleOptionTab tab;
    initStyleOption(&tab, index);
    const QStyleOptionTab caption = caption_option(tab);
    return style()->subElementRect(QStyle::SE_TabBarTabText, &caption, this);
}

// The page control draws the frame below the tabs (a tab widget's bar draws no base).
void PageTabBar::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    const auto draw = [&](int index) {
        QStyleOptionTab tab;
        initStyleOption(&tab, index);
        if (!(tab.state & QStyle::State_Enabled))
            tab.palette.setCurrentColorGroup(QPalette::Disabled);
        painter.drawControl(QStyle::CE_TabBarTabShape, tab);
        painter.drawControl(QStyle::CE_TabBarTabLabel, caption_option(tab));
    };
    // The current tab last: its shape overlaps its neighbours'.
    for (int i = 0; i < count(); ++i)
        if (i != currentIndex())
            draw(i);
    if (currentIndex() >= 0)
        draw(currentIndex());
}

PageControl::PageControl(QWidget* parent) : QTabWidget(parent), tabs_(new PageTabBar(this))
{
    setTabBar(tabs_);
}

} // namespace nimbrel
