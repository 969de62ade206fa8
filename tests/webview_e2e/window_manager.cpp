// What a window manager does to a window on minimize and restore, for a display that has none
// (Xvfb): it unmaps the window and maps it again behind GTK's back. GTK learns of it from the X
// server, as it does on a desktop, and takes the unmapping for an iconified window. Apart from
// the rest of the test program, whose names Xlib's macros (Bool, None, Status) would clobber.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

bool unmap_as_window_manager(GtkWidget* window, bool map) {
  GdkWindow* shown = gtk_widget_get_window(window);
  if (!shown || !GDK_IS_X11_WINDOW(shown)) return false;
  Display* display = GDK_WINDOW_XDISPLAY(shown);
  if (map)
    XMapWindow(display, GDK_WINDOW_XID(shown));
  else
    XUnmapWindow(display, GDK_WINDOW_XID(shown));
  XFlush(display);
  return true;
}
