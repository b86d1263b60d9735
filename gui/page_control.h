#pragma once
// The page control of the main window: its tab captions share a narrow fixed width,
// so the tabs give each caption only a few pixels on either side, whatever padding the
// style would give it.
#include <QTabBar>
#include <QTabWidget>

class QStyleOptionTab;

namespace nimbrel {

// Tabs as wide as their captions and kCaptionPadding on either side. The style draws each
// tab's shape and caption; only the caption's place is the bar's own, so that a style
// with wide tab padding (or one wrapped in a theme's proxy style) cannot cut it.
class PageTabBar : public QTabBar {
    Q_OBJECT
public:
    static constexpr int kCaptionPadding = 4;

    explicit PageTabBar(QWidget* parent = nullptr);

    // Where tab `index` draws its caption, in the bar's coordinates.
    QRect caption_rect(int index) const;

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The option with which the style draws tab `tab`'s caption: its rectangle moved so
    // that the style's own text place becomes the tab less kCaptionPadding on either side.
    QStyleOptionTab caption_option(const QStyleOptionTab& tab) const;
};

class PageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit PageControl(QWidget* parent = nullptr);

    PageTabBar* page_tabs() const { return tabs_; }

private:
    PageTabBar* tabs_;
};

} // namespace nimbrel
