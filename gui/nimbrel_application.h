#pragma once
#include "platform/message_box.h"
#include "qt_message_boxes.h"

#include <QApplication>

namespace nimbrel {

// The one application object. notify() is only the backstop: handlers catch their own
// errors through ErrorDisplay::guard, since exceptions must not unwind through Qt's
// frames. A PlatformError that still escapes a handler is shown and the loop goes on.
class NimbrelApplication : public QApplication {
    Q_OBJECT
public:
    NimbrelApplication(int& argc, char** argv);

    // Boxes of the error display; null: boxes parented to the active window.
    void set_error_boxes(MessageBoxes* boxes) { boxes_ = boxes; }

    bool notify(QObject* receiver, QEvent* event) override;

private:
    MessageBoxes* boxes_ = nullptr;
    QtMessageBoxes fallback_;
};

} // namespace nimbrel
