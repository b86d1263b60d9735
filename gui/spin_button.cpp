/*
 * An up/down arrow control that steps the integer in a linked line edit and shows that value to
 * screen readers. A left press on either half steps once and starts a timer that repeats the step
 * until release or disabling. The Up and Down keys step too, on the control itself or, through an
 * event filter, on the field. value() reads the field, or position_ when it holds no number, and
 * step writes the clamped result back into the field. Each change of the field's text sends an
 * accessible value-change event, and a factory installed on the first construction wraps every
 * SpinButton in AccessibleSpinButton.
 */
#include "spin_button.h"

#include "platform/convert.h"
#include "platform/errors.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

namespace nimbrel {

namespace {

// Delay before the first repeat of a held arrow; after that the timeout handler switches the timer
// to kRepeatMs.
constexpr int kFirstRepeatMs = 400;
constexpr int kRepeatMs = 60;

// What a screen reader reads and does with a spin button: a spin box named as its field,
// with the field's value, the control's limits, and steps up and down.
class AccessibleSpinButton : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleSpinButton(SpinButton* spin) : QAccessibleWidget(spin, QAccessible::SpinBox) {}

    QString text(QAccessible::Text kind) const override
    {
        // The field's raw text, not value(), so a field without a number is read out as it is
        // shown.
        if (kind == QAccessible::Value)
            return spin()->buddy()->text();
        // Only when the control has no accessible name of its own does it borrow the field's name;
        // a field without an interface falls back to the base text.
        if (kind == QAccessible::Name && spin()->accessibleName().isEmpty())
            if (QAccessibleInterface* field = QAccessible::queryAccessibleInterface(spin()->buddy()))
                return field->text(QAccessible::Name);
        return QAccessibleWidget::text(kind);
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Without this, Qt cannot reach currentValue and the limits below.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override { return spin()->value(); }
    // A QVariant that is not a number gives 0, which set_value then clamps: with limits 1..12 that
    // becomes 1.
    void setCurrentValue(const QVariant& value) override { spin()->set_value(value.toInt()); }
    QVariant maximumValue() const override { return spin()->maximum(); }
    QVariant minimumValue() const override { return spin()->minimum(); }
    QVariant minimumStepSize() const override { return 1; }

    QStringList actionNames() const override
    {
        return QAccessibleWidget::actionNames() << increaseAction() << decreaseAction();
    }

    void doAction(const QString& action) override
    {
        if (action == increaseAction())
            spin()->step(1);
        else if (action == decreaseAction())
            spin()->step(-1);
        else
            QAccessibleWidget::doAction(action);
    }

    QStringList keyBindingsForAction(const QString& action) const override
    {
        if (action == increaseAction())
            return {QStringLiteral("Up")};
        if (action == decreaseAction())
            return {QStringLiteral("Down")};
        return QAccessibleWidget::keyBindingsForAction(action);
    }

private:
    // Valid because the factory builds this interface only for a SpinButton.
    SpinButton* spin() const { return static_cast<SpinButton*>(widget()); }
};

QAccessibleInterface* accessible_spin_button(const QString&, QObject* object)
{
    // Other objects get nullptr and are left to the other factories.
    if (auto* spin = qobject_cast<SpinButton*>(object))
        return new AccessibleSpinButton(spin);
    return nullptr;
}

} // namespace

SpinButton::SpinButton(QLineEdit* buddy, int minimum, int maximum, int position, QWidget* parent)
    : QWidget(parent), buddy_(buddy), minimum_(minimum), maximum_(maximum), position_(minimum)
{
    // A function-local static, so the factory is installed once per process, by whichever
    // SpinButton is built first.
    [[maybe_unused]] static const bool factory_installed = [] {
        QAccessible::installFactory(accessible_spin_button);
        return true;
    }();
    set_position(position);
    setFocusPolicy(Qt::StrongFocus);
    buddy_->installEventFilter(this);
    // Fires for typed text and for step/set_value alike; the event is sent only while
    // accessibility is active.
    connect(buddy_, &QLineEdit::textChanged, this, [this] {
        if (QAccessible::isActive()) {
            QAccessibleValueChangeEvent changed(this, value());
            QAccessible::updateAccessibility(&changed);
        }
    });
    connect(&repeat_, &QTimer::timeout, this, [this] {
        repeat_.setInterval(kRepeatMs);
        step(pressed_);
    });
}

// With limits 1..12, set_position(20) stores 12.
void SpinButton::set_position(int position) { position_ = std::clamp(position, minimum_, maximum_); }

int SpinButton::value() const
{
    try {
        // The result is not clamped: a field holding "50" with maximum 12 gives 50.
        return to_int(buddy_->text().toStdString());
    } catch (const ConversionError&) {
        // No number in the field: its own position.
        return position_;
    }
}

void SpinButton::set_value(int value)
{
    position_ = std::clamp(value, minimum_, maximum_);
    buddy_->setText(QString::number(position_));
}

void SpinButton::step(int direction)
{
    // Widened to long long so that INT_MAX + 1 cannot overflow. For example, with limits 1..12,
    // "50" stepped up gives 51, clamped to 12. "12" stepped up gives 13, clamped to 12, which
    // equals from, so the field is left untouched.
    const int from = value();
    const long long wanted = static_cast<long long>(from) + (direction > 0 ? 1 : -1);
    const int next = static_cast<int>(std::clamp<long long>(wanted, minimum_, maximum_));
    // An emptied field resumes from the last stepped value.
    position_ = next;
    if (next != from)
        buddy_->setText(QString::number(next));
}

QRect SpinButton::up_rect() const { return QRect(0, 0, width(), height() / 2); }

// The lower half takes the odd row: at height 21 the upper half is 10 rows and the lower half 11.
QRect SpinButton::down_rect() const { return QRect(0, height() / 2, width(), height() - height() / 2); }

// The return value tells callers whether the key was used, so they can swallow it.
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
    // Returning step_key's result consumes Up and Down before the field sees them, and lets every
    // other key through.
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
    // Any point outside the upper half counts as down.
    pressed_ = up_rect().contains(event->position().toPoint()) ? 1 : -1;
    update();
    step(pressed_);
    // start() resets the interval left at kRepeatMs by an earlier hold.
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
    // Stops a hold in progress from repeating once the control is disabled.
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
        // Only the half matching the held direction is drawn sunken.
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
        // One focus frame around both halves, inset 1 px.
        focus.rect = rect().adjusted(1, 1, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

} // namespace nimbrel
