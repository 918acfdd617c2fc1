// Whether the desktop window can be shown: asked before the Qt application is made, since Qt
// aborts the process when the display it is told of cannot be reached.
#pragma once

// True when a Qt platform is named in the environment (xcb, wayland, offscreen ...), or a display
// is named whose socket is there to connect to: the Wayland socket (WAYLAND_DISPLAY, a path or a
// name in XDG_RUNTIME_DIR), else the local X socket of DISPLAY. A DISPLAY on another host counts:
// only the toolkit can try that.
bool HasDisplay();
