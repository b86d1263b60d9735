#pragma once
// A private X server (Xvfb) for the time of a test: a live display as a desktop session
// gives one, on which the test can look for the program's windows.
#include <string>
#include <sys/types.h>

namespace nimbrel::test {

class XServer {
public:
    // Starts Xvfb and waits until it names its display; available() is false when it
    // cannot be started (not installed).
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool available() const { return !display_.empty(); }
    const std::string& display() const { return display_; }  // ":N"
    // Whether a window whose name holds `title` is mapped on the display now (xwininfo).
    bool shows_window(const std::string& title) const;

private:
    pid_t pid_ = -1;
    std::string display_;
};

} // namespace nimbrel::test
