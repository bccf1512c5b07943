/*
 * Sets the locale, binds the message catalogues, checks for a display and runs the window until it
 * closes. The order counts: the message about a missing display is itself translated, so locale
 * and catalogues come first.
 */
#include <clocale>
#include <cstdio>

#include <gtk/gtk.h>
#include <gtkmm/application.h>

#include "names/i18n.h"
#include "window/renamer_window.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  init_translations();
  // Without a display GTK would only print warnings and fail later.
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "%s\n", _("quillmark: no display found: run it inside a graphical session (DISPLAY or WAYLAND_DISPLAY unset or unreachable)."));
    return 1;
  }
  auto app = Gtk::Application::create(argc, argv, QUILLMARK_APP_ID, Gio::APPLICATION_FLAGS_NONE);
  RenamerWindow window;
  return app->run(window);
}
