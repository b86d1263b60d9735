#pragma once
// The application's error display: shows a platform error that escaped a handler
// and lets the caller go on. Event handlers run their body through guard(), so no
// exception ever unwinds through Qt's own frames.
#include "errors.h"
#include "message_box.h"

#include <utility>

namespace nimbrel {

class ErrorDisplay {
public:
    explicit ErrorDisplay(MessageBoxes& boxes) : boxes_(boxes) {}

    void show(const PlatformError& error) { boxes_.ask(kErrorDisplayTitle, error.what(), Buttons::Ok); }

    // Runs body; a PlatformError escaping it is shown. Returns false when one was shown.
    template <class Body>
    bool guard(Body&& body)
    {
        try {
            std::forward<Body>(body)();
            return true;
        } catch (const PlatformError& error) {
            show(error);
            return false;
        }
    }

private:
    MessageBoxes& boxes_;
};

} // namespace nimbrel
