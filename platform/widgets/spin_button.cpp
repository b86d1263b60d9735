/*
 * Draws an upper and a lower half that step the number in a buddy line edit by one, kept within
 * minimum and maximum. Clicks, the Up and Down keys on the control, and the same keys typed into
 * the buddy (caught by an event filter) all go through step, which reads the field's text first. A
 * held mouse button repeats through a timer, and pressed_ records which half is held so the
 * painting can show it sunk.
 */
#include "spin_button.h"

#include "platform/convert.h"
#include "platform/errors.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

namespace nimbrel {

namespace {
constexpr int kFirstRepeatMs = 400;
constexpr int kRepeatMs = 60;
}

SpinButton::SpinButton(QLineEdit* buddy, int minimum, int maximum, int position, QWidget* parent)
    : QWidget(parent), buddy_(buddy), minimum_(minimum), maximum_(maximum), position_(minimum)
{
    // Clamped, so a position outside the range starts at the nearest end.
    set_position(position);
    setFocusPolicy(Qt::StrongFocus);
    buddy_->installEventFilter(this);
    // The first timeout comes after kFirstRepeatMs; after that the interval is the shorter
    // kRepeatMs until the next press starts the timer again.
    connect(&repeat_, &QTimer::timeout, this, [this] {
        repeat_.setInterval(kRepeatMs);
        step(pressed_);
    });
}

void SpinButton::set_position(int position) { position_ = std::clamp(position, minimum_, maximum_); }

void SpinButton::step(int direction)
{
    int value = position_;
    try {
        value = to_int(buddy_->text().toStdString());
    } catch (const ConversionError&) {
        // No number in the field: step on from the control's own position.
    }
    // Widened to long long so a step past the int limits cannot overflow. With a range of 1 to 99,
    // "99" stepped up gives 100, which is clamped to 99 and left as typed; "150" stepped up is
    // written back as 99.
    const long long wanted = static_cast<long long>(value) + (direction > 0 ? 1 : -1);
    const int next = static_cast<int>(std::clamp<long long>(wanted, minimum_, maximum_));
    position_ = next;
    if (next != value)
        buddy_->setText(QString::number(next));
}

QRect SpinButton::up_rect() const { return QRect(0, 0, width(), height() / 2); }

// The lower half takes the odd pixel: at height 21 the upper half covers rows 0 to 9 and the lower
// half rows 10 to 20.
QRect SpinButton::down_rect() const { return QRect(0, height() / 2, width(), height() - height() / 2); }

bool SpinButton::step_key(int key)
{
    if (key == Qt::Key_Up) {
        step(1);
        return true;
    }
    if (key == Qt::Key_Down) {
        step(-1);
        return true;
    }
    return false;
}

bool SpinButton::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == buddy_ && event->type() == QEvent::KeyPress && isEnabled())
        return step_key(static_cast<QKeyEvent*>(event)->key());
    return QWidget::eventFilter(watched, event);
}

void SpinButton::keyPressEvent(QKeyEvent* event)
{
    if (!step_key(event->key()))
        QWidget::keyPressEvent(event);
}

void SpinButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    pressed_ = up_rect().contains(event->position().toPoint()) ? 1 : -1;
    update();
    step(pressed_);
    repeat_.start(kFirstRepeatMs);
}

void SpinButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    repeat_.stop();
    pressed_ = 0;
    update();
}

void SpinButton::changeEvent(QEvent* event)
{
    // Stops a held repeat when the control is disabled, so the timer no longer steps the field.
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        repeat_.stop();
        pressed_ = 0;
    }
    QWidget::changeEvent(event);
}

void SpinButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const auto draw_half = [&](const QRect& rect, int direction) {
        QStyleOptionButton panel;
        panel.initFrom(this);
        panel.rect = rect;
        panel.state |= pressed_ == direction ? QStyle::State_Sunken : QStyle::State_Raised;
        if (hasFocus())
            panel.state |= QStyle::State_HasFocus;
        style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &panel, &painter, this);
        QStyleOption arrow;
        arrow.initFrom(this);
        arrow.rect = rect.adjusted(3, 2, -3, -2);
        style()->drawPrimitive(direction > 0 ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown, &arrow,
                               &painter, this);
    };
    draw_half(up_rect(), 1);
    draw_half(down_rect(), -1);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(1, 1, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

} // namespace nimbrel
