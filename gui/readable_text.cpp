#include "readable_text.h"

#include <QEvent>
#include <QImage>
#include <QLabel>
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace nimbrel {

namespace {

constexpr double kReadableRatio = 3.0;

double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

// Keeps a label's ink readable. It measures what lies behind the label once the label has
// shown, or once a change of palette or style has reached every widget: while the change
// travels through the window, a parent may still paint in the old colours.
class ReadableInk : public QObject {
public:
    ReadableInk(QLabel* label, const QColor& ink) : QObject(label), label_(label), ink_(ink)
    {
        set_ink(ink);
        label->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (setting_)
            return false;
        const QEvent::Type type = event->type();
        if ((type == QEvent::Show || type == QEvent::PaletteChange || type == QEvent::StyleChange) && !pending_ &&
            label_->isVisible()) {
            pending_ = true;
            QMetaObject::invokeMethod(this, [this] { apply(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void apply()
    {
        pending_ = false;
        if (!label_->isVisible())
            return;
        set_ink(readable_on(ink_, background_behind(label_), kReadableRatio));
    }

    void set_ink(const QColor& shown)
    {
        setting_ = true;
        // Only the text colour is the label's own; the rest follows its parent's palette.
        QPalette palette;
        palette.setColor(QPalette::WindowText, shown);
        label_->setPalette(palette);
        setting_ = false;
    }

    QLabel* label_;
    QColor ink_;
    bool setting_ = false;
    bool pending_ = false;
};

} // namespace

double contrast_ratio(const QColor& a, const QColor& b)
{
    const double first = luminance(a);
    const double second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QColor readable_on(const QColor& ink, const QColor& background, double ratio)
{
    if (contrast_ratio(ink, background) >= ratio)
        return ink;
    // Away from the background: lighter on a dark one, darker on a light one.
    const bool lighter = contrast_ratio(Qt::white, background) >= contrast_ratio(Qt::black, background);
    const QColor hsl = ink.toHsl();
    const float hue = hsl.hslHueF();
    const float saturation = hsl.hslSaturationF();
    // In the 8 bits a channel has on the screen.
    const auto at = [&](double lightness) {
        return QColor(QColor::fromHslF(hue, saturation, static_cast<float>(lightness)).rgb());
    };
    double near = hsl.lightnessF();
    double far = lighter ? 1.0 : 0.0;
    if (contrast_ratio(at(far), background) < ratio)
        return lighter ? QColor(Qt::white) : QColor(Qt::black);
    for (int step = 0; step < 24; ++step) {
        const double middle = (near + far) / 2;
        if (contrast_ratio(at(middle), background) >= ratio)
            far = middle;
        else
            near = middle;
    }
    return at(far);
}

QColor background_behind(QWidget* widget)
{
    QWidget* window = widget->window();
    if (widget == window || widget->width() <= 0 || widget->height() <= 0)
        return widget->palette().color(widget->backgroundRole());
    const QRect area(widget->mapTo(window, QPoint(0, 0)), widget->size());
    std::vector<QWidget*> painters;
    for (QWidget* parent = widget->parentWidget(); parent; parent = parent->isWindow() ? nullptr : parent->parentWidget())
        painters.push_back(parent);

    QImage image(area.size(), QImage::Format_RGB32);
    image.fill(window->palette().color(window->backgroundRole()));
    // Each parent paints itself alone, the window first, as the screen would show them.
    for (auto parent = painters.rbegin(); parent != painters.rend(); ++parent) {
        const QPoint origin = (*parent)->mapTo(window, QPoint(0, 0));
        (*parent)->render(&image, QPoint(), QRegion(area.translated(-origin)),
                          *parent == window ? QWidget::DrawWindowBackground : QWidget::RenderFlags());
    }
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    return QColor(most->first);
}

void show_readable(QLabel* label, const QColor& ink) { new ReadableInk(label, ink); }

} // namespace nimbrel
