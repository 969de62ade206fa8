// first_frame TITLE PROGRAM [ARGS...]
// Starts PROGRAM and prints, in milliseconds from the start, when its window titled TITLE was
// first shown, when the page was first painted in it and when its first content was, as JSON:
//   {"windowMs": 412.3, "pageMs": 1204.9, "contentMs": 1350.2}
// then ends the program. "Painted" means one of nine points spread over the window shows the
// page's dark blue colours: before that the window shows the page's background colour itself
// (#030e15, which does not count), or in older builds black (nothing drawn yet), light (GTK's
// background) or white (the empty web view). The engine may paint the page's backdrop alone
// before the page's script has built anything, so "content" means a pixel brighter than any
// backdrop in the band 20 to 60 pixels from the window's top, where the program's masthead and
// the bare page's dot stand. Gives up after 60 s ("null").
// Needs an X display ($DISPLAY, e.g. Xvfb).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "shown_window.hpp"

namespace {

// The page's background and masthead: a dark blue, never black, grey or white. The window and
// the empty web view show the page's background colour itself (#030e15) before the page has
// painted, so that one exact colour does not count.
bool page_colour(unsigned long pixel) {
  unsigned r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
  return b < 64 && b > r + 4 && g > r && b >= g && (pixel & 0xffffff) != 0x030e15;
}

bool page_painted(Display* display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.width < 10 || attributes.height < 10)
    return false;
  for (int fx : {1, 5, 9}) {
    for (int fy : {1, 5, 9}) {
      XImage* image =
          XGetImage(display, window, attributes.width * fx / 10, attributes.height * fy / 10, 1, 1, AllPlanes, ZPixmap);
      if (!image) return false;
      unsigned long pixel = XGetPixel(image, 0, 0);
      XDestroyImage(image);
      if (page_colour(pixel)) return true;
    }
  }
  return false;
}

// Content in the band: a pixel of which some channel is above 100, where the backdrops and
// panels are dark blues of at most 40 and text, borders, the logo and the bare page's dot are
// gold, cream or teal. Every other pixel of every other row is enough for text of 10px.
bool content_painted(Display* display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.height < 60 || attributes.width < 1)
    return false;
  XImage* image = XGetImage(display, window, 0, 20, static_cast<unsigned>(attributes.width), 40, AllPlanes, ZPixmap);
  if (!image) return false;
  bool found = false;
  for (int y = 0; y < 40 && !found; y += 2) {
    for (int x = 0; x < attributes.width && !found; x += 2) {
      unsigned long pixel = XGetPixel(image, x, y);
      found = ((pixel >> 16) & 0xff) > 100 || ((pixel >> 8) & 0xff) > 100 || (pixel & 0xff) > 100;
    }
  }
  XDestroyImage(image);
  return found;
}

int ignore_x_errors(Display*, XErrorEvent*) { return 0; }  // windows come and go while we look

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: first_frame TITLE PROGRAM [ARGS...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "first_frame: no X display\n");
    return 2;
  }
  XSetErrorHandler(ignore_x_errors);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  auto ms = [&] { return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(); };
  std::optional<double> window_ms, page_ms, content_ms;
  std::optional<Window> window;
  while (ms() < 60000 && !content_ms) {
    if (!window) {
      window = find_shown_window(display, DefaultRootWindow(display), argv[1]);
      if (window) window_ms = ms();
    }
    if (window && !page_ms && page_painted(display, *window)) page_ms = ms();
    // Content is painted over the page, so it counts only once the page is.
    if (page_ms && content_painted(display, *window)) content_ms = ms();
    if (waitpid(child, nullptr, WNOHANG) == child) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  auto number = [](const std::optional<double>& v) { return v ? std::to_string(*v) : std::string("null"); };
  std::printf("{\"windowMs\": %s, \"pageMs\": %s, \"contentMs\": %s}\n", number(window_ms).c_str(),
              number(page_ms).c_str(), number(content_ms).c_str());
  XCloseDisplay(display);
  return page_ms && content_ms ? 0 : 1;
}
