/*
 * Decides which display a window could use, from environment variables and a test connection to
 * the named socket. find_display takes the first platform in QT_QPA_PLATFORM and then tries
 * Wayland, whose socket is under XDG_RUNTIME_DIR or is an absolute path, and X11, through a local
 * socket or TCP port 6000 plus the display number. Each probe opens a socket, connects and closes
 * it at once, and keeps only whether the connect worked.
 */
#include "display.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace nimbrel {

namespace {

constexpr int kRemoteTimeoutMs = 1500;

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool connect_unix(const std::string& path, bool abstract)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An abstract name starts with a NUL byte, and the zeroed address already holds it at
    // sun_path[0]. The length counts that byte for an abstract name and a trailing NUL for a path:
    // "/tmp/.X11-unix/X0" (17 bytes) gives the sun_path offset plus 18 either way.
    const std::size_t offset = abstract ? 1 : 0;
    // The >= keeps room for the leading NUL or the terminator.
    if (path.size() + offset >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() +
                                                    (abstract ? 0 : 1));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    close(fd);
    return connected;
}

bool connect_tcp(const std::string& host, int port)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return false;
    bool connected = false;
    for (addrinfo* at = found; at && !connected; at = at->ai_next) {
        // A non-blocking socket makes connect return EINPROGRESS for a remote host. poll then
        // waits at most kRemoteTimeoutMs for the socket to become writable, and SO_ERROR tells
        // whether the connect worked. The loop stops at the first address that connects.
        const int fd = socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, at->ai_protocol);
        if (fd < 0)
            continue;
        if (connect(fd, at->ai_addr, at->ai_addrlen) == 0) {
            connected = true;
        } else if (errno == EINPROGRESS) {
            pollfd wait{fd, POLLOUT, 0};
            int error = 0;
            socklen_t size = sizeof error;
            connected = poll(&wait, 1, kRemoteTimeoutMs) == 1 &&
                        getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
        }
        close(fd);
    }
    freeaddrinfo(found);
    return connected;
}

// The first platform of QT_QPA_PLATFORM ("xcb;offscreen", "xcb:option=1").
std::string first_platform(const std::string& platforms)
{
    // With no separator, find_first_of gives npos and the whole string is kept.
    return platforms.substr(0, platforms.find_first_of(";:"));
}

} // namespace

bool x_display_reachable(const std::string& display)
{
    const std::size_t colon = display.rfind(':');
    if (colon == std::string::npos || colon + 1 >= display.size())
        return false;
    const std::string host = display.substr(0, colon);
    // The display number runs up to the screen dot: "localhost:10.0" gives "10", so port 6010.
    // With no dot, find returns npos and substr takes the rest of the string.
    const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
    char* end = nullptr;
    const long n = std::strtol(number.c_str(), &end, 10);
    if (number.empty() || *end != '\0' || n < 0)
        return false;
    if (host.empty() || host == "unix") {
        const std::string socket = "/tmp/.X11-unix/X" + number;
        return connect_unix(socket, true) || connect_unix(socket, false);
    }
    return connect_tcp(host, 6000 + static_cast<int>(n));
}

bool wayland_display_reachable(const std::string& display, const std::string& runtime_dir)
{
    if (display.empty())
        return false;
    if (display[0] == '/')
        return connect_unix(display, false);
    return !runtime_dir.empty() && connect_unix(runtime_dir + "/" + display, false);
}

Display find_display()
{
    const std::string platform = first_platform(environment("QT_QPA_PLATFORM"));
    if (platform == "offscreen" || platform == "minimal")
        return Display::Invisible;
    const bool wayland_platform = platform.rfind("wayland", 0) == 0;
    // An empty platform tries Wayland first and then falls through to X. A platform named wayland
    // whose socket cannot be reached gives None, without trying X.
    if (platform.empty() || wayland_platform) {
        // libwayland's own default when the platform is named but the display is not.
        std::string name = environment("WAYLAND_DISPLAY");
        if (name.empty() && wayland_platform)
            name = "wayland-0";
        if (wayland_display_reachable(name, environment("XDG_RUNTIME_DIR")))
            return Display::Wayland;
        if (wayland_platform)
            return Display::None;
    }
    if (platform.empty() || platform == "xcb")
        return x_display_reachable(environment("DISPLAY")) ? Display::X11 : Display::None;
    return Display::Other;
}

} // namespace nimbrel
