/*
 * Times what a GTK window does by running the default main context on the calling thread until a
 * condition holds, and prints the figures as table rows. The timed loads wait on load_over through
 * iterate_until, and the longest block comes from a tick callback wrapped around the same timed
 * load. Painted frames are watched through the icon view's frame clock, so the window has to be
 * shown before those timings.
 */
#include "bench_util.h"
#include "support/window_probe.h"

#include <algorithm>
#include <cstdio>

#include <gtk/gtk.h>

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Sorts its own copy. An even count gives the upper of the two middle values, so 1, 2, 3, 4 gives
// 3; no values give 0.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void iterate_until(const std::function<bool()>& done, double timeout_ms) {
  const auto start = Clock::now();
  auto context = Glib::MainContext::get_default();
  while (!done() && ms_since(start) < timeout_ms) context->iteration(true);
}

bool load_over(RenamerWindow& w) {
  // A batch's reload starts when the batch's worker is done.
  if (WindowProbe(w).working() || w.load_running()) return false;
  // Items can still wait in the loader's queue after the load has stopped running, and the timings
  // have to include them.
  return WindowProbe(w).loader.queue_empty();
}

void print_row(const std::string& figure, double value, const std::string& unit,
               const std::string& baseline, double ratio) {
  std::printf("| %-44s | %12.2f %-6s | %-34s | %8.2f |\n", figure.c_str(), value, unit.c_str(),
              baseline.c_str(), ratio);
  std::fflush(stdout);
}

double until_painted(RenamerWindow& w, const std::function<void()>& change) {
  // The frame that counts shows the labels: one painted while a preview
  // planned apart is still on its way shows the old ones.
  struct Watch {
    RenamerWindow* w;
    bool painted;
  } watch{&w, false};
  GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(WindowProbe(w).grid.Gtk::Widget::gobj()));
  // Connected before change runs, so that no frame it causes is missed. The handler holds a
  // pointer to watch on this stack, so it has to be disconnected before the return.
  const gulong id = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](Watch* watch) {
                                               const WindowProbe p(*watch->w);
                                               if (!p.preview.busy() && !p.working()) watch->painted = true;
                                             }),
                                             &watch);
  const auto t = Clock::now();
  change();
  iterate_until([&] { return watch.painted; });
  const double elapsed = ms_since(t);
  g_signal_handler_disconnect(clock, id);
  return elapsed;
}

// The bound of 2000 ms ends the loop even if some source is ready again each time.
void until_idle() {
  const auto start = Clock::now();
  while (g_main_context_pending(nullptr) && ms_since(start) < 2000) g_main_context_iteration(nullptr, FALSE);
}

void show_window(RenamerWindow& w) {
  w.show();
  iterate_until([&] { return w.get_mapped(); });
}

double timed_load(RenamerWindow& w, const std::string& folder) {
  const auto start = Clock::now();
  w.start_loading_folder(folder);
  iterate_until([&] { return load_over(w); });
  return ms_since(start);
}

LoadTimes timed_load_with_blocks(RenamerWindow& w, const std::string& folder) {
  LoadTimes times;
  auto last = Clock::now();
  struct Tick {
    double* worst;
    Clock::time_point* last;
  } tick{&times.longest_block_ms, &last};
  GtkWidget* view = GTK_WIDGET(WindowProbe(w).grid.Gtk::Widget::gobj());
  const guint id = gtk_widget_add_tick_callback(
      view,
      +[](GtkWidget*, GdkFrameClock*, gpointer data) -> gboolean {
        auto* t = static_cast<Tick*>(data);
        const auto now = Clock::now();
        *t->worst = std::max(*t->worst, std::chrono::duration<double, std::milli>(now - *t->last).count());
        *t->last = now;
        return G_SOURCE_CONTINUE;
      },
      &tick, nullptr);
  // Set again so that the first gap counts from the load's start. Frames at 0, 16 and 96 ms make
  // the longest block 80.
  last = Clock::now();
  times.total_ms = timed_load(w, folder);
  gtk_widget_remove_tick_callback(view, id);
  return times;
}
