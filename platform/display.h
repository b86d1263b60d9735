#pragma once
// Whether a window can be shown: a display the program can reach, asked before any part
// of Qt is loaded, so a run without one never meets Qt's abort.
#include <string>

namespace nimbrel {

enum class Display {
    None,       // no display named, or the one named cannot be reached
    Invisible,  // QT_QPA_PLATFORM names a platform nobody can see (offscreen, minimal)
    X11,
    Wayland,
    Other,      // another platform named in QT_QPA_PLATFORM (framebuffer, VNC...)
};

// From QT_QPA_PLATFORM, WAYLAND_DISPLAY, DISPLAY and XDG_RUNTIME_DIR: a display named is
// tried with a connection to its socket (a remote X display with a short timeout).
Display find_display();

// Whether `display` shows windows someone can see.
inline bool can_show_windows(Display display)
{
    return display == Display::X11 || display == Display::Wayland || display == Display::Other;
}

// The X display's socket or host can be reached (":0", "unix:1.0", "localhost:10.0").
bool x_display_reachable(const std::string& display);
// The Wayland socket can be reached (a name in XDG_RUNTIME_DIR, or an absolute path).
bool wayland_display_reachable(const std::string& display, const std::string& runtime_dir);

} // namespace nimbrel
