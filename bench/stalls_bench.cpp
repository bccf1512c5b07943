#include "stalls_bench.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "bench_util.h"
#include "support/image_fixtures.h"
#include "support/window_probe.h"

namespace fs = std::filesystem;

namespace {

// The longest gap between two frames of the grid while it runs: how long
// the window could not answer.
class FrameGaps {
public:
  explicit FrameGaps(RenamerWindow& w) : view(GTK_WIDGET(WindowProbe(w).grid.Gtk::Widget::gobj())) {
    last = Clock::now();
    id = gtk_widget_add_tick_callback(view, &FrameGaps::tick, this, nullptr);
  }
  ~FrameGaps() { gtk_widget_remove_tick_callback(view, id); }
  FrameGaps(const FrameGaps&) = delete;
  FrameGaps& operator=(const FrameGaps&) = delete;
  // The longest gap that ended since the last call; one still open counts
  // for the next.
  double take() {
    const double worst_now = worst;
    worst = 0;
    return worst_now;
  }

private:
  static gboolean tick(GtkWidget*, GdkFrameClock*, gpointer data) {
    auto* self = static_cast<FrameGaps*>(data);
    self->worst = std::max(self->worst, ms_since(self->last));
    self->last = Clock::now();
    return G_SOURCE_CONTINUE;
  }
  GtkWidget* view;
  guint id = 0;
  Clock::time_point last;
  double worst = 0;
};

struct Figures {
  std::vector<double> work, stall, reload_stall;
};

// Starts the work, runs the main loop while it lasts and through the reload.
void measure(RenamerWindow& w, const std::function<void()>& start, Figures& f) {
  WindowProbe p(w);
  FrameGaps gaps(w);
  gaps.take();
  const auto t = Clock::now();
  start();
  iterate_until([&] { return !p.working(); });
  f.work.push_back(ms_since(t));
  f.stall.push_back(gaps.take());
  iterate_until([&] { return load_over(w); });
  f.reload_stall.push_back(gaps.take());
}

}  // namespace

void bench_batch_stalls(const std::string& work, const std::vector<int>& sizes, int runs) {
  std::printf("\nA batch and its undo through the window (small photos, fast disk): the work, and the\n"
              "window's longest frame gap during it, and from its end (the window's share of\n"
              "what follows it) through the reload\n");
  for (int n : sizes) {
    const fs::path folder = fs::path(work) / ("stalls" + std::to_string(n));
    fs::remove_all(folder);
    fs::create_directories(folder);
    write_jpeg((folder / "first.jpg").string(), {16, 12});
    std::string bytes;
    {
      std::ifstream in(folder / "first.jpg", std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    fs::remove(folder / "first.jpg");
    char name[32];
    for (int i = 0; i < n; ++i) {
      std::snprintf(name, sizeof name, "DSC_%06d.JPG", i);
      std::ofstream(folder / name, std::ios::binary) << bytes << i;  // each its own content
    }
    Figures apply, undo;
    {
      RenamerWindow w;
      WindowProbe p(w);
      show_window(w);
      timed_load(w, folder.string());
      p.pattern_entry.set_text("trip_######");
      until_idle();
      for (int r = 0; r < runs; ++r) {
        measure(w, [&] { w.on_rename_execute(); }, apply);
        measure(w, [&] { w.on_undo_clicked(); }, undo);
      }
    }
    const auto row = [&](const char* what, const Figures& f) {
      print_row(std::string(what) + " " + std::to_string(n) + ": the work", median(f.work), "ms", "", 0);
      print_row(std::string(what) + " " + std::to_string(n) + ": longest gap during it", median(f.stall), "ms",
                "under 100 ms", median(f.stall) / 100);
      print_row(std::string(what) + " " + std::to_string(n) + ": longest gap, its end and reload", median(f.reload_stall),
                "ms", "", 0);
    };
    row("Apply", apply);
    row("Undo", undo);
    fs::remove_all(folder);
  }
}
