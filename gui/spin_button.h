#pragma once
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

namespace nimbrel {

// A small up/down arrow control bound to one edit field. A step takes the field's
// current value (its own position when the field holds no number), adds or subtracts 1
// within the control's minimum and maximum without wrapping, and writes the result into
// the field as plain decimal digits, which runs the field's change handler. The Up and
// Down keys do the same while the field or the control has the focus. Screen readers see it
// as a spin box named by its field's label, with the field's value and the control's limits.
class SpinButton : public QWidget {
    Q_OBJECT
public:
    SpinButton(QLineEdit* buddy, int minimum, int maximum, int position, QWidget* parent = nullptr);

    QLineEdit* buddy() const { return buddy_; }
    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    int position() const { return position_; }
    // Where the next step starts when the field holds no number; kept within the limits.
    // The field itself is left as it is.
    void set_position(int position);

    // The number a step starts from: the field's, or the position when it holds none.
    int value() const;
    // Writes `value`, kept within the limits, into the field as plain decimal digits.
    void set_value(int value);
    // +1 up, -1 down.
    void step(int direction);

    QRect up_rect() const;
    QRect down_rect() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool step_key(int key);

    QLineEdit* buddy_;
    int minimum_;
    int maximum_;
    int position_;
    int pressed_ = 0;  // direction of the arrow held down
    QTimer repeat_;
};

} // namespace nimbrel
