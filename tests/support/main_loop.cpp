/*
 * Drives GTK's default main loop from a test, by waiting on a condition, draining pending events
 * or answering dialogs from a timer. The timer fires only while some loop runs, including a
 * dialog's nested one.
 */
#include "support/main_loop.h"

#include <cstdlib>
#include <thread>

#include <glibmm/main.h>
#include <gtk/gtk.h>

bool run_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  // A sanitizer's build runs several times slower: it sets the scale.
  static const long scale = [] {
    const char* text = std::getenv("QUILLMARK_TIMEOUT_SCALE");
    const long value = text ? std::strtol(text, nullptr, 10) : 1;
    // Unset, unreadable, zero or negative values all give a scale of 1.
    return value > 0 ? value : 1;
  }();
  auto context = Glib::MainContext::get_default();
  const auto deadline = std::chrono::steady_clock::now() + timeout * scale;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!context->iteration(false)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void drain_main_loop() {
  auto context = Glib::MainContext::get_default();
  // The cap ends the loop even if a source is always ready.
  for (int i = 0; i < 1000 && context->pending(); ++i) context->iteration(false);
}

DialogResponder::DialogResponder(std::function<void(GtkWidget*)> a) : answer(std::move(a)) {
  // Windows already open count as known, so they are never answered.
  known = gtk_window_list_toplevels();
  source = g_timeout_add(20, &DialogResponder::poll, this);
}

DialogResponder::~DialogResponder() {
  if (source) g_source_remove(source);
  g_list_free(known);
}

gboolean DialogResponder::poll(gpointer data) {
  auto* self = static_cast<DialogResponder*>(data);
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next) {
    GtkWidget* w = GTK_WIDGET(l->data);
    if (!GTK_IS_DIALOG(w) || !gtk_widget_get_mapped(w) || g_list_find(self->known, w)) continue;
    self->known = g_list_prepend(self->known, w);
    ++self->count;
    self->answer(w);
    // Answers one dialog a tick, since answer may destroy windows that the rest of this list still
    // points to.
    break;
  }
  g_list_free(all);
  return G_SOURCE_CONTINUE;
}
