/*
 * Judges from the environment whether a display is reachable, checking only that a socket's path
 * exists, without connecting.
 */
#include "platform/gui/qt/QtDisplay.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

bool HasDisplay()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform) return true;
    if (const char* wayland = std::getenv("WAYLAND_DISPLAY"); wayland && *wayland) {
        // An absolute path settles the answer; a name that is not found still falls through to
        // DISPLAY.
        if (wayland[0] == '/') return access(wayland, F_OK) == 0;
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (runtime && access((std::string(runtime) + "/" + wayland).c_str(), F_OK) == 0) return true;
    }
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return false;
    std::string_view name = display;
    // "unix:0" becomes ":0", the local form.
    if (name.rfind("unix:", 0) == 0) name.remove_prefix(4);
    if (name.empty() || name[0] != ':') return true;  // a display on another host: let the toolkit try
    // ":0.1" gives "0", without the screen number, hence /tmp/.X11-unix/X0.
    const std::string number(
        name.substr(1, name.find('.') == std::string_view::npos ? std::string_view::npos : name.find('.') - 1));
    return access(("/tmp/.X11-unix/X" + number).c_str(), F_OK) == 0;
}
