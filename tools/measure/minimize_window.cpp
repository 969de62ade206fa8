// minimize_window TITLE
// Does to the shown window titled TITLE what a window manager does when the user minimizes it: it
// unmaps the window, which stays in the window manager's care. On a display without a window
// manager (Xvfb) nothing else would, and GTK takes the unmapping for a minimized window, as it
// does on a desktop. Exits with 1 when no such window is shown.
// Needs an X display ($DISPLAY, e.g. Xvfb).
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// A viewable window below `parent` whose name is `title`, depth first.
std::optional<Window> shown_window(Display* display, Window parent, const char* title) {
  Window root_return, parent_return;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, parent, &root_return, &parent_return, &children, &count)) return std::nullopt;
  std::optional<Window> found;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) && name) {
      XWindowAttributes attributes;
      if (std::strcmp(name, title) == 0 && XGetWindowAttributes(display, children[i], &attributes) &&
          attributes.map_state == IsViewable)
        found = children[i];
      XFree(name);
    }
    if (!found) found = shown_window(display, children[i], title);
  }
  if (children) XFree(children);
  return found;
}

}  // namespace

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
  auto window = shown_window(display, DefaultRootWindow(display), argv[1]);
  if (window) XUnmapWindow(display, *window);
  XCloseDisplay(display);  // flushes the request
  return window ? 0 : 1;
}
