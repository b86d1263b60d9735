#pragma once
// A private X server (Xvfb) for the time of a test: a live display as a desktop session
// gives one, on which the test can look for the program's windows.
#include <string>
#include <sys/types.h>

namespace nimbrel::test {

class XServer {
public:
    // Starts Xvfb with a screen of `screen` ("WIDTHxHEIGHTxDEPTH") and waits until it names
    // its display; available() is false when it cannot be started (not installed).
    explicit XServer(const std::string& screen = "1024x768x24");
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool available() const { return !display_.empty(); }
    const std::string& display() const { return display_; }  // ":N"
    // Whether a window whose name holds `title` is mapped on the display now (xwininfo).
    bool shows_window(const std::string& title) const;

    // Starts openbox on the display, as a desktop session has a window manager, its files
    // in `home`; false when it cannot be started or does not take the screen. It ends with
    // the server.
    bool start_window_manager(const std::string& home);
    // The standard output of a shell command run against this display (xdotool, xprop...).
    std::string output_of(const std::string& command) const;

private:
    pid_t pid_ = -1;
    pid_t window_manager_ = -1;
    std::string display_;
};

} // namespace nimbrel::test
