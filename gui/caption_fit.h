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

// Whether every caption below `client` shows whole at its current font: each label within
// its parent (a page's inner width for labels on a page) and over no other control, the
// tabs within `pages` and each tab's caption whole where the style draws it, the titles
// and items of the radio groups, the check boxes, and the widest number each spin
// button's field can hold.
bool captions_fit(QWidget* client, PageControl* pages, const std::vector<QLabel*>& labels);

// Sets on `window` the largest font, in the application's family or an installed narrow
// one, from 12 down to 8 pixels, at which `fits` holds (9 pixels of the application's
// family when none does). Labels are resized at each try.
QFont fit_largest_font(QWidget* window, const std::vector<QLabel*>& labels, const std::function<bool()>& fits);

} // namespace nimbrel
