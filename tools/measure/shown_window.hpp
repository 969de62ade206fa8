#pragma once
// Finding a shown top-level window by its title, for the measuring aids that look at or act on
// the program's window from outside.
#include <X11/Xlib.h>

#include <cstring>
#include <optional>

// A viewable window below `parent` whose name is `title`, depth first.
inline std::optional<Window> find_shown_window(Display* display, Window parent, const char* title) {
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
    if (!found) found = find_shown_window(display, children[i], title);
  }
  if (children) XFree(children);
  return found;
}
