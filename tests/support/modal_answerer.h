#pragma once
// Answers a real modal box or dialog as a user would, found by a polling timer.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace nimbrel::test {

// Acts on the next modal widget that appears, once.
class ModalAnswerer {
public:
    explicit ModalAnswerer(std::function<void(QWidget*)> act) : act_(std::move(act))
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                timer_.stop();
                act_(modal);
            }
        });
        timer_.start();
    }

private:
    std::function<void(QWidget*)> act_;
    QTimer timer_;
};

} // namespace nimbrel::test
