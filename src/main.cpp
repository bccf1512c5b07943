#include <clocale>
#include <cstdio>
#include <memory>

#include <csignal>

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <gtkmm/application.h>

#include "names/i18n.h"
#include "settings/remembered.h"
#include "window/renamer_window.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  init_translations();
  // Without a display GTK would only print warnings and fail later.
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "%s\n", _("quillmark: no display found: run it inside a graphical session (DISPLAY or WAYLAND_DISPLAY unset or unreachable)."));
    return 1;
  }
  // One window: a second start hands its folder (or its activation) to the
  // running one, which comes to the front.
  auto app = Gtk::Application::create(QUILLMARK_APP_ID, Gio::APPLICATION_HANDLES_OPEN);
  std::unique_ptr<RenamerWindow> window;
  const auto shown = [&]() -> RenamerWindow& {
    if (!window) {
      window = std::make_unique<RenamerWindow>(settings_file());
      app->add_window(*window);
    }
    window->present();
    return *window;
  };
  app->signal_activate().connect([&] { shown(); });
  app->signal_open().connect([&](const Gio::Application::type_vec_files& files, const Glib::ustring&) {
    RenamerWindow& w = shown();
    if (!files.empty()) w.open_given(files.front()->get_path());
  });
  // A session ending asks politely: the window closes as if by its button,
  // and keeps its settings.
  g_unix_signal_add(
      SIGTERM,
      [](gpointer data) {
        static_cast<Gtk::Application*>(data)->quit();
        return G_SOURCE_REMOVE;
      },
      app.get());
  const int status = app->run(argc, argv);
  if (window) app->remove_window(*window);
  window.reset();  // keeps the settings
  return status;
}
