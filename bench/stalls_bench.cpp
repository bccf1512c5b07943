/*
 * Times Apply and Undo as the user sees them, and the memory they leave behind. Both benches write
 * a folder of tiny JPEGs, load it in a real window, type a pattern and then call the window's own
 * handlers, turning the main loop until the reload is over. The first keeps a frame callback on
 * the grid, whose longest gap is read once when the work ends and once after the reload. The
 * second reads the process's status and the allocator's report after each cycle. An Undo follows
 * each Apply, so that the next round starts from the same folder.
 */
#include "stalls_bench.h"

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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
  // The callback holds a bare pointer to this object, so the destructor removes it and copying is
  // ruled out. While it is registered the frame clock keeps ticking, so gaps are measured even
  // when nothing on the grid changes.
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
    // Frames 16 ms apart with one pause of 120 ms leave worst at 120.
    self->worst = std::max(self->worst, ms_since(self->last));
    self->last = Clock::now();
    return G_SOURCE_CONTINUE;
  }
  GtkWidget* view;
  guint id = 0;
  Clock::time_point last;
  double worst = 0;
};

// n tiny JPEGs, DSC_000000.JPG on, each its own content.
void make_small_photos(const fs::path& folder, int n) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  // One 16x12 JPEG is encoded and copied n times with the number added behind its end, past the
  // image data: file 12 is the model's bytes plus the digits 12. The model itself is removed so
  // that the folder holds exactly n photos.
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
    std::ofstream(folder / name, std::ios::binary) << bytes << i;
  }
}

// The window shown with the folder loaded and a pattern typed, as before Apply.
void ready_to_apply(RenamerWindow& w, const fs::path& folder) {
  show_window(w);
  timed_load(w, folder.string());
  WindowProbe(w).pattern_entry.set_text("trip_######");
  until_idle();
}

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
    make_small_photos(folder, n);
    Figures apply, undo;
    {
      RenamerWindow w;
      ready_to_apply(w, folder);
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

namespace {

// A line such as "VmRSS: 204800 kB" gives 204800 / 1024 = 200: atof skips the blanks after the key
// and stops at the unit. A key that is not there gives 0.
double status_mib(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::atof(line.c_str() + std::strlen(key)) / 1024.0;
  return 0;
}

// Every arena's: what it took from the system, and what of it is free.
struct Heap {
  double system = 0, free = 0;
};

double xml_size(const std::string& xml, const std::string& tag) {
  // Searches from the end, because the report lists the same tags for each arena before the
  // totals. The 6 further down is the length of the text size=" so that atof starts at the first
  // digit.
  const std::size_t at = xml.rfind(tag);
  if (at == std::string::npos) return 0;
  const std::size_t size = xml.find("size=\"", at);
  return size == std::string::npos ? 0 : std::atof(xml.c_str() + size + 6);
}

Heap heap_now() {
  char* buffer = nullptr;
  std::size_t length = 0;
  FILE* out = open_memstream(&buffer, &length);
  malloc_info(0, out);
  std::fclose(out);
  // buffer and length are final once the stream is closed, so the copy has to come after fclose;
  // the memory is then ours to free.
  const std::string xml(buffer, length);
  std::free(buffer);
  // The totals over all arenas close the report.
  Heap h;
  h.system = xml_size(xml, "<system type=\"current\"") / 1048576.0;
  h.free = (xml_size(xml, "<total type=\"fast\"") + xml_size(xml, "<total type=\"rest\"")) / 1048576.0;
  return h;
}

}  // namespace

void bench_batch_cycles(const std::string& work, int n, int cycles) {
  std::printf("\nMemory over Apply and Undo cycles at %d photos: resident, then after malloc_trim(0), and what\n"
              "the allocator's arenas hold in use and free (malloc_info, all arenas), in MiB\n", n);
  const fs::path folder = fs::path(work) / ("cycles" + std::to_string(n));
  make_small_photos(folder, n);
  RenamerWindow w;
  ready_to_apply(w, folder);
  // As a user would look at the folder for a moment before the next action.
  const auto settle = [&] {
    bool over = false;
    Glib::signal_timeout().connect_once([&] { over = true; }, 1500);
    iterate_until([&] { return over; });
  };
  settle();
  const auto report = [&](const std::string& when) {
    // The order matters: the resident size and the arenas are read before malloc_trim gives free
    // memory back, and the second resident size after it. In use is system less free, so 300 held
    // with 120 free prints 180.
    const double rss = status_mib("VmRSS:");
    const Heap heap = heap_now();
    malloc_trim(0);
    const double trimmed = status_mib("VmRSS:");
    std::printf("| %-24s | RSS %8.1f | trimmed %8.1f | heap in use %8.1f | heap free %8.1f |\n", when.c_str(), rss,
                trimmed, heap.system - heap.free, heap.free);
    std::fflush(stdout);
  };
  report("loaded");
  for (int c = 1; c <= cycles; ++c) {
    w.on_rename_execute();
    iterate_until([&] { return load_over(w); });
    w.on_undo_clicked();
    iterate_until([&] { return load_over(w); });
    until_idle();
    settle();
    report("after cycle " + std::to_string(c));
  }
  fs::remove_all(folder);
}
