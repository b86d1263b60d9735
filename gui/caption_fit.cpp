/*
 * Tests whether the captions of a dialog's widgets show whole at the current font, and searches
 * for the largest pixel size at which a given test passes. captions_fit checks tabs, labels, radio
 * groups, check boxes and spin fields in turn, asking the style for the rectangles it draws into.
 * fit_largest_font sets each candidate font on a widget, resizes the labels, and calls the fits
 * callback after each try.
 */
#include "caption_fit.h"

#include "page_control.h"
#include "radio_group.h"
#include "spin_button.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>
#include <cstdlib>

namespace nimbrel {

namespace {

constexpr int kLineEditMargin = 2;  // QLineEdit's fixed inner margin on either side

QStyleOptionTabWidgetFrame frame_option(QTabWidget* pages)
{
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(pages);
    // Moving the geometry by -pos puts the rectangle in the tab widget's own coordinates, with its
    // origin at 0,0.
    frame.rect = pages->geometry().translated(-pages->pos());
    frame.tabBarSize = pages->tabBar()->sizeHint();
    frame.shape = QTabBar::RoundedNorth;
    frame.lineWidth = pages->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, pages);
    return frame;
}

// The inner width of a page of the page control.
int page_width(QTabWidget* pages)
{
    const QStyleOptionTabWidgetFrame frame = frame_option(pages);
    return pages->style()->subElementRect(QStyle::SE_TabWidgetTabContents, &frame, pages).width();
}

} // namespace

bool tabs_fit(PageControl* pages)
{
    const QStyleOptionTabWidgetFrame frame = frame_option(pages);
    const QRect bar = pages->style()->subElementRect(QStyle::SE_TabWidgetTabBar, &frame, pages);
    // The whole tab bar's size hint must fit in the widget's width from where the style places the
    // bar.
    if (bar.left() + frame.tabBarSize.width() > pages->width())
        return false;
    PageTabBar* tabs = pages->page_tabs();
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->caption_rect(i).width() < tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)))
            return false;
    return true;
}

namespace {

bool label_fits(QLabel* label, QWidget* client, int inner_page_width)
{
    const QRect place(label->pos(), label->sizeHint());
    QWidget* parent = label->parentWidget();
    // Labels placed directly on the client are measured against its width; labels inside a page
    // are measured against the page's inner width.
    const int right = parent == client ? client->width() : inner_page_width;
    // QRect::right() is left + width - 1, so reaching the limit already overflows.
    if (place.right() >= right)
        return false;
    // The label's hinted rectangle must not overlap any sibling widget that is not a window.
    for (QObject* child : parent->children()) {
        auto* other = qobject_cast<QWidget*>(child);
        if (other && other != label && !other->isWindow() && place.intersects(other->geometry()))
            return false;
    }
    return true;
}

bool group_fits(RadioGroup* group)
{
    // The title where the style draws it, and the items below it.
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.rect = QRect(QPoint(), group->size());
    option.text = group->title();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    option.textAlignment = group->alignment();
    const QRect title = group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
    // The group fails when its title runs past the right edge, or when the group is shorter than
    // its minimum size hint.
    if (title.right() >= group->width() || group->minimumSizeHint().height() > group->height())
        return false;
    const QMargins margins = group->layout()->contentsMargins();
    // Each item's hinted width plus the layout's side margins must fit the group's contents width.
    for (int i = 0; i < group->count(); ++i)
        if (margins.left() + group->item(i)->sizeHint().width() + margins.right() > group->contentsRect().width())
            return false;
    return true;
}

bool spin_field_fits(SpinButton* spin)
{
    // The widest number the field can hold must show whole.
    QLineEdit* field = spin->buddy();
    QStyleOptionFrame option;
    option.initFrom(field);
    option.rect = QRect(QPoint(), field->size());
    option.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
    const QRect contents = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
    // A minimum of -500 and a maximum of 99 give the string "500".
    const QString widest = QString::number(std::max(std::abs(spin->minimum()), spin->maximum()));
    const QMargins margins = field->textMargins();
    // The cursor behind the last digit takes a pixel of its own.
    return field->fontMetrics().horizontalAdvance(widest) + 1 + 2 * kLineEditMargin + margins.left() +
                   margins.right() <=
               contents.width() &&
           field->fontMetrics().height() <= contents.height();
}

} // namespace

bool captions_fit(QWidget* client, PageControl* pages, const std::vector<QLabel*>& labels, bool with_tabs)
{
    // The tabs are checked only when with_tabs is set; the page width is still used for the
    // labels.
    if (with_tabs && !tabs_fit(pages))
        return false;
    const int inner = page_width(pages);
    for (QLabel* label : labels)
        if (!label_fits(label, client, inner))
            return false;
    for (RadioGroup* group : client->findChildren<RadioGroup*>())
        if (!group_fits(group))
            return false;
    for (QCheckBox* box : client->findChildren<QCheckBox*>())
        if (box->sizeHint().width() > box->width())
            return false;
    for (SpinButton* spin : client->findChildren<SpinButton*>())
        if (!spin_field_fits(spin))
            return false;
    return true;
}

QFont fit_largest_font(QWidget* widget, const std::vector<QLabel*>& labels, const std::function<bool()>& fits,
                       int largest)
{
    // The application font's family is tried first, then each narrow family that is installed, in
    // that order.
    QStringList families{QApplication::font().family()};
    const QStringList installed = QFontDatabase::families();
    for (const char* narrow : {"DejaVu Sans Condensed", "Liberation Sans Narrow"})
        if (installed.contains(narrow))
            families.append(narrow);

    const auto try_font = [&](const QFont& font) {
        widget->setFont(font);
        for (QLabel* label : labels)
            label->adjustSize();
    };
    QFont best = QApplication::font();
    // If no size passes, the application family at 9 pixels is the result.
    best.setPixelSize(9);
    int best_size = 0;
    for (const QString& family : families) {
        // Sizes count down from largest to a floor of 8, stopping at the first fit. Later families
        // try only sizes above the best so far, so a narrow family wins only when it fits a larger
        // size.
        for (int pixels = largest; pixels > best_size && pixels >= 8; --pixels) {
            QFont candidate(family);
            candidate.setPixelSize(pixels);
            try_font(candidate);
            if (fits()) {
                best = candidate;
                best_size = pixels;
                break;
            }
        }
    }
    // The last font tried may have failed, so the chosen font is set again before it is returned.
    try_font(best);
    return best;
}

} // namespace nimbrel
