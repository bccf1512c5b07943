/*
 * Asks the X server for a window's WM_CLASS hint and copies both strings out before freeing what
 * Xlib allocated.
 */
#include "support/x11_class.h"

#include <gdk/gdkx.h>
#include <X11/Xutil.h>

bool wm_class_of(GdkWindow* window, std::string& name, std::string& klass) {
  XClassHint hint{};
  if (!XGetClassHint(GDK_WINDOW_XDISPLAY(window), GDK_WINDOW_XID(window), &hint)) return false;
  name = hint.res_name ? hint.res_name : "";
  klass = hint.res_class ? hint.res_class : "";
  XFree(hint.res_name);
  XFree(hint.res_class);
  return true;
}
