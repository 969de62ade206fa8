// minimize_window TITLE
// Does to the shown window titled TITLE what a window manager does when the user minimizes it: it
// unmaps the window, which stays in the window manager's care. On a display without a window
// manager (Xvfb) nothing else would, and GTK takes the unmapping for a minimized window, as it
// does on a desktop. Exits with 1 when no such window is shown.
// Needs an X display ($DISPLAY, e.g. Xvfb).
#include <X11/Xlib.h>

#include <cstdio>
#include <optional>

#include "shown_window.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: minimize_window TITLE\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "minimize_window: no X display\n");
    return 2;
  }
  auto window = find_shown_window(display, DefaultRootWindow(display), argv[1]);
  if (window) XUnmapWindow(display, *window);
  XCloseDisplay(display);  // flushes the request
  return window ? 0 : 1;
}
