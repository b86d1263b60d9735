#pragma once
// The window's places are fixed pixels: these tell whether its captions fit them at a
// font, and choose the largest font at which they do.
#include <QFont>
#include <functional>
#include <vector>

class QLabel;
class QWidget;

namespace nimbrel {

class PageControl;

// Whether the tabs stand within `pages`, each tab's caption whole where the style draws it.
bool tabs_fit(PageControl* pages);

// Whether every caption below `client` shows whole at its current font: each label within
// its parent (a page's inner width for labels on a page) and over no other control, the
// titles and items of the radio groups, the check boxes, the widest number each spin
// button's field can hold, and (unless `with_tabs` is false) the tabs of `pages`.
bool captions_fit(QWidget* client, PageControl* pages, const std::vector<QLabel*>& labels, bool with_tabs = true);

// Sets on `widget` the largest font, in the application's family or an installed narrow
// one, from `largest` down to 8 pixels, at which `fits` holds (9 pixels of the
// application's family when none does). Labels are resized at each try.
QFont fit_largest_font(QWidget* widget, const std::vector<QLabel*>& labels, const std::function<bool()>& fits,
                       int largest = 12);

} // namespace nimbrel
