/*
 * Shows a PlatformError that escapes any event handler, then lets the event loop go on as if the
 * event went unhandled.
 */
#include "nimbrel_application.h"

#include "platform/error_display.h"

namespace nimbrel {

NimbrelApplication::NimbrelApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool NimbrelApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const PlatformError& error) {
        // Without boxes set, the fallback boxes are reparented to whichever window is active now.
        if (!boxes_)
            fallback_.set_parent(activeWindow());
        ErrorDisplay(boxes_ ? *boxes_ : fallback_).show(error);
        return false;
    }
}

} // namespace nimbrel
