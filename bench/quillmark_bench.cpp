// Measures the program at the size of real photo folders. Prints, for each
// figure, the median of several runs and its ratio to a baseline measured in
// the same run. Needs a display (run it through scripts/bench).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include "batch_bench.h"
#include "stalls_bench.h"
#include "card_bench.h"
#include "bench_util.h"
#include "formats_bench.h"
#include "video_bench.h"
#include "model/row_order.h"
#include "support/window_probe.h"
#include "cores_bench.h"
#include "interactive_bench.h"
#include "clocks_bench.h"
#include "group_bench.h"
#include "corpus.h"
#include "metadata/capture_time.h"
#include "metadata/exif_reader.h"
#include "decode/image_file.h"
#include "decode/thumbnail.h"
#include "window/renamer_window.h"

namespace fs = std::filesystem;

namespace {

// Settings for one run, which main overwrites from its arguments before the first bench starts.
// The first entry of key_sizes is the baseline for the keystroke ratios, so that list must not be
// empty.
struct Options {
  int thumb_images = 64;  // distinct 12-megapixel JPEGs for the throughput figure
  int runs = 5;
  int load_width = 4000;  // the load corpus: 12 megapixels, as cameras write
  int load_height = 3000;
  std::vector<int> key_sizes{1000, 5000, 20000};
  std::vector<int> load_sizes{500, 2000, 10000};
  int memory_size = 2000;
  std::string work;
};

// ---- Thumbnail throughput ----------------------------------------------------

void bench_thumbnails(const Options& o) {
  const fs::path dir = fs::path(o.work) / (std::string("camera-") + corpus_version);
  fs::create_directories(dir);
  std::vector<std::string> files;
  for (int i = 0; i < o.thumb_images; ++i) {
    const std::string f = (dir / ("DSC_" + std::to_string(i) + ".jpg")).string();
    // The day is one digit after a fixed 0, so i % 9 keeps it between 1 and 9: i = 8 gives 09 and
    // i = 9 gives 01 again.
    if (!fs::exists(f)) write_photo_jpeg(f, 4000, 3000, 7 + i, "2023:08:0" + std::to_string(1 + i % 9) + " 12:00:00");
    files.push_back(f);
  }
  std::uintmax_t bytes = 0;
  for (const auto& f : files) bytes += fs::file_size(f);
  std::printf("\nThumbnails: %d JPEGs of 4000x3000, %.1f MB each on average, width 220\n",
              o.thumb_images, bytes / 1e6 / o.thumb_images);
  std::vector<double> ours, full;
  for (int r = 0; r < o.runs; ++r) {
    auto t = Clock::now();
    for (const auto& f : files) {
      auto file = read_image_file(f);
      auto header = read_image_header(file->bytes);
      auto thumb = make_thumbnail(file->bytes, *header, 220);
      // A missing or wrongly sized thumbnail ends the process, because a file that was skipped or
      // scaled less would make the figure look faster than it is.
      if (!thumb || !thumb->pixbuf || thumb->pixbuf->get_width() != 220) std::abort();
    }
    ours.push_back(ms_since(t) / files.size());
    t = Clock::now();
    for (const auto& f : files) {
      auto image = Gdk::Pixbuf::create_from_file(f);
      auto thumb = image->scale_simple(220, image->get_height() * 220 / image->get_width(), Gdk::INTERP_BILINEAR);
    }
    full.push_back(ms_since(t) / files.size());
  }
  const double m_ours = median(ours), m_full = median(full);
  // Baseline over ours: 20 ms here against 100 ms there prints 5, so a larger ratio is better. The
  // vips row below divides the other way round, and there a ratio under 1 means ours is faster.
  print_row("thumbnail, ours (ms per image)", m_ours, "ms", "full decode + scale_simple", m_full / m_ours);
  print_row("thumbnail, full decode + scale_simple", m_full, "ms", "(baseline)", 1.0);
  if (std::system("command -v vipsthumbnail >/dev/null 2>&1") == 0) {
    std::vector<double> vips;
    // The box of 220x100000 in effect limits just the width, so a 4000x3000 photo comes out 220
    // wide, as above. All files go on one command line, so the start of the process is spread over
    // them.
    std::string cmd = "VIPS_CONCURRENCY=1 vipsthumbnail -s 220x100000 -o '" + o.work + "/vips_%s.jpg'";
    for (const auto& f : files) cmd += " '" + f + "'";
    for (int r = 0; r < o.runs; ++r) {
      const auto t = Clock::now();
      if (std::system(cmd.c_str()) != 0) break;
      vips.push_back(ms_since(t) / files.size());
    }
    if (!vips.empty()) {
      print_row("thumbnail, vipsthumbnail, one thread", median(vips), "ms", "ours / vips time", m_ours / median(vips));
    }
  } else {
    std::printf("  (vipsthumbnail not installed: apt-get install libvips-tools to compare)\n");
  }
}

// ---- Keystroke latency -----------------------------------------------------

void fill_synthetic(RenamerWindow& w, int n) {
  // Fills the list with n rows without touching the disk: the paths are made up, and the sort
  // keys, thumbnail and info are set here. Eight pixbufs, 140 to 175 pixels high, are shared by
  // all rows, so 20,000 rows need no more pixel memory than eight and still vary in height.
  std::vector<Glib::RefPtr<Gdk::Pixbuf>> thumbs;
  for (int i = 0; i < 8; ++i) {
    auto p = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 220, 140 + 5 * i);
    p->fill(0x406080ffu + static_cast<guint32>(i) * 0x10000000u);
    thumbs.push_back(p);
  }
  PhotoList& photos = WindowProbe(w).photos;
  std::vector<std::pair<std::size_t, Photo>> rows;
  rows.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const std::string name = "IMG_" + std::to_string(100000 + i) + ".JPG";
    Photo photo;
    photo.path = "/nonexistent/" + name;
    photo.filename = name;
    photo.key.name_key = name_sort_key(name);
    photo.thumbnail = thumbs[static_cast<std::size_t>(i) % thumbs.size()];
    photo.info = "2024:06:12 09:30:00 | 4000x3000 | 3912KB";
    photo.key.date = capture_key({2024, 6, 12, 9, 30, 0, 0}) + 1000LL * i;
    photo.camera = i % 2 ? "X100V" : "Canon EOS R5";
    photo.make = i % 2 ? "FUJIFILM" : "Canon";
    rows.emplace_back(photos.size(), std::move(photo));
  }
  photos.insert(std::move(rows));
}

// One more row, as a drain of the loader adds it: the view lays out again.
void fill_extra(RenamerWindow& w) {
  // Needs a list with at least one row, since the new row borrows the thumbnail of the first. The
  // name is built from the row count, which the append raises, so repeated calls get different
  // names: NEW_1000.JPG, then NEW_1001.JPG.
  PhotoList& photos = WindowProbe(w).photos;
  Photo photo;
  photo.filename = "NEW_" + std::to_string(photos.size()) + ".JPG";
  photo.path = "/nonexistent/" + photo.filename;
  photo.key.name_key = name_sort_key(photo.filename);
  photo.thumbnail = photos[0].thumbnail;
  photo.info = "2024:06:12 09:30:00 | 4000x3000 | 3912KB";
  photos.append(std::move(photo));
  w.update_preview();
}

// For each row count a new window is filled and painted once before the timing, so the first
// layout stays out of the figures. The appends come last because they change the number of rows
// that the keystroke figures are labelled with.
void bench_keystrokes(const Options& o) {
  std::printf("\nKeystroke latency: pattern change to the next painted frame with every label right\n");
  std::map<int, double> results, relayouts, with_fields;
  // A keystroke for each pattern in turn, the median after two warm-ups.
  const auto keystrokes = [&](RenamerWindow& w, int n, const std::string& a, const std::string& b) {
    std::vector<double> times;
    for (int r = 0; r < o.runs + 2; ++r) {
      // Even rounds set b and odd ones a, so the text differs from the round before and the labels
      // have to change. With 5 runs there are 7 rounds; the timed ones, 2 to 6, set b, a, b, a, b.
      const std::string pattern = r % 2 ? a : b;
      const auto last = [&] { return WindowProbe(w).photos.label(static_cast<std::size_t>(n - 1)).name; };
      const std::string before = last();
      const double t = until_painted(w, [&] { WindowProbe(w).pattern_entry.set_text(pattern); });
      if (r >= 2) times.push_back(t);
      if (last() == before) std::abort();  // the labels must have changed
    }
    return median(times);
  };
  for (int n : o.key_sizes) {
    RenamerWindow w;
    show_window(w);
    fill_synthetic(w, n);
    until_painted(w, [&] { w.update_preview(); });
    results[n] = keystrokes(w, n, "trip_####", "day_###");
    with_fields[n] = keystrokes(w, n, "{date}-{camera}-####", "{date}_{camera}_###");
    std::vector<double> appends;
    for (int r = 0; r < o.runs; ++r)
      appends.push_back(until_painted(w, [&] { fill_extra(w); }));
    relayouts[n] = median(appends);
  }
  for (auto [n, t] : relayouts)
    print_row("one new row at " + std::to_string(n) + " rows, painted", t, "ms", "per row of the store (us)", t * 1000 / n);
  // The first size as given, not the smallest: with 5000,1000 the rows still print in ascending
  // order, as the maps are sorted, but are divided by the time at 5000.
  const int first = o.key_sizes.front();
  for (auto [n, t] : results)
    print_row("keystroke at " + std::to_string(n) + " rows", t, "ms", "time at " + std::to_string(first) + " rows",
              t / results[first]);
  for (auto [n, t] : with_fields)
    print_row("{date}_{camera}_### keystroke at " + std::to_string(n), t, "ms", "plain pattern, same rows", t / results[n]);
  if (results.size() >= 2) {
    const auto lo = *results.begin(), hi = *results.rbegin();
    // The slope between the smallest and the largest size on a log-log scale: 2 ms at 1000 rows
    // and 40 ms at 20000 give log 20 / log 20 = 1, while 10 ms at 20000 would give about 0.54.
    // With a single size both logs would be 0, hence the check for two.
    const double exponent = std::log(hi.second / lo.second) / std::log(double(hi.first) / lo.first);
    print_row("growth exponent over n", exponent, "", "1.0 is linear", exponent);
  }
}

// ---- Load responsiveness, reload and memory ---------------------------------

double decode_time_ms(const std::string& folder) {
  // The loader's own work for the folder on one thread, without any UI: the
  // first 100 files (every distinct photo's share), scaled to the folder.
  const auto t = Clock::now();
  std::size_t files = 0, done = 0;
  for (const auto& e : fs::directory_iterator(folder)) {
    // Goes on counting past the first 100 instead of leaving the loop, because the estimate needs
    // the folder's full file count.
    if (files++ >= 100) continue;
    auto file = read_image_file(e.path().string());
    if (!file) continue;
    auto header = read_image_header(file->bytes);
    if (!header) continue;
    make_thumbnail(file->bytes, *header, 220);
    read_exif_facts(file->bytes.data(), file->bytes.size());
    ++done;
  }
  // 2 s for 100 of 2000 files becomes 2000 * 2000 / 100 = 40,000 ms. Up to 100 files the factor is
  // 1. When nothing could be decoded the result is 1, so that the caller can still divide by it.
  return done == 0 ? 1 : ms_since(t) * double(files) / double(std::min<std::size_t>(files, 100));
}

void bench_load(const Options& o) {
  std::printf("\nLoad responsiveness: folders of %dx%d images\n", o.load_width, o.load_height);
  for (int n : o.load_sizes) {
    const std::string folder = make_folder(o.work, "load" + std::to_string(n), n, o.load_width, o.load_height, 64);
    const double decode = decode_time_ms(folder);
    RenamerWindow w;
    show_window(w);
    const LoadTimes times = timed_load_with_blocks(w, folder);
    const double worst_gap = times.longest_block_ms, total = times.total_ms;
    if (WindowProbe(w).photos.size() != static_cast<std::size_t>(n)) std::abort();
    print_row("load " + std::to_string(n) + ": longest main-loop block", worst_gap, "ms", "target 150 ms at 2000", worst_gap / 150.0);
    print_row("load " + std::to_string(n) + ": total load time", total / 1000, "s", "one thread's decode time (est.)", total / decode);

    // Reload: clearing the store and starting the next load.
    const auto t = Clock::now();
    // The clock stops when the call returns, so this is how long the caller is held, not how long
    // the second load takes. That load is waited for at the end, before w is destroyed and the
    // next size starts.
    w.start_loading_folder(folder);
    const double reload = ms_since(t);
    print_row("reload " + std::to_string(n) + ": clear + start", reload, "ms", "target 100 ms at 20000", reload / 100.0);
    iterate_until([&] { return load_over(w); });
  }
  {
    RenamerWindow w;
    show_window(w);
    fill_synthetic(w, 20000);
    until_painted(w, [&] { w.update_preview(); });
    const std::string empty = (fs::path(o.work) / "empty").string();
    fs::create_directories(empty);
    std::vector<double> times;
    for (int r = 0; r < o.runs; ++r) {
      // Tops the list up to 20,000 rows: 0 are added in the first run, as it is already full, and
      // in later runs as many as the previous start cleared.
      fill_synthetic(w, 20000 - static_cast<int>(WindowProbe(w).photos.size()));
      until_painted(w, [&] { w.update_preview(); });
      const auto t = Clock::now();
      w.start_loading_folder(empty);
      times.push_back(ms_since(t));
    }
    print_row("reload 20000 rows: clear + start", median(times), "ms", "target 100 ms", median(times) / 100.0);
  }
}

// ru_maxrss is the highest resident size so far, in kilobytes on Linux, and never falls. That is
// why each memory case gets a fresh process: a large case would hide the smaller ones after it.
long peak_rss_kb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Runs in the process that bench_memory starts and prints one line: peak in KB after scrolling,
// bytes of thumbnails held, peak in KB after the load, and load time in ms. The parent reads the
// first three in that order, so both formats must change together.
int child_memory(const std::string& folder, int zoom) {
  RenamerWindow w;
  WindowProbe(w).zoom_scale.set_value(zoom);
  show_window(w);
  const auto started = std::chrono::steady_clock::now();
  w.start_loading_folder(folder);
  // A cold load of 20,000 large photos can take minutes on a busy machine.
  iterate_until([&] { return load_over(w); }, 3600 * 1000.0);
  const double load_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  const long loaded_peak = peak_rss_kb();
  // Then down the whole folder in a hundred steps, each shown with its
  // thumbnails, as a user looking through it would.
  auto adjustment = WindowProbe(w).grid.get_vadjustment();
  // A step is at least a page, which keeps the count to about a hundred at most: 200,000 pixels at
  // a page of 800 move by 2000, while 40,000 move by 800 and take 50 steps.
  const double step = adjustment ? std::max(adjustment->get_page_size(), adjustment->get_upper() / 100) : 1;
  for (double top = 0; adjustment && top < adjustment->get_upper(); top += step) {
    adjustment->set_value(top);
    bool shown = false;  // a timeout of its own: the loop may have nothing else to wake it
    Glib::signal_timeout().connect_once([&] { shown = true; }, 300);
    iterate_until([&] { return shown; });
  }
  std::size_t thumb_bytes = 0;
  for (const Photo& photo : WindowProbe(w).photos)
    if (photo.thumbnail) thumb_bytes += photo.thumbnail->get_byte_length();
  std::printf("%ld %zu %ld %.0f\n", peak_rss_kb(), thumb_bytes, loaded_peak, load_ms);
  return 0;
}

void bench_memory(const Options& o, const char* self) {
  std::printf("\nMemory: peak resident memory after loading, then scrolling through the folder, in a process of its own\n");
  struct Case {
    int n, w, h, zoom;
  };
  for (const Case c : {Case{o.memory_size, o.load_width, o.load_height, 220}, Case{200, 4000, 3000, 220},
                       Case{20000, 4000, 3000, 220}, Case{20000, 4000, 3000, 600}}) {
    const auto [n, w, h, zoom] = c;
    // The 20,000 photos are the interactive figures' folder.
    const std::string folder = n == 20000 ? make_folder(o.work, "interactive20000", n, w, h, 64)
                                          : make_folder(o.work, "mem" + std::to_string(n) + "_" + std::to_string(w), n, w, h, 64);
    const std::string cmd = std::string("'") + self + "' --child-memory '" + folder + "' " + std::to_string(zoom);
    FILE* p = popen(cmd.c_str(), "r");
    long rss = 0;
    std::size_t thumbs = 0;
    long loaded = 0;
    if (!p || std::fscanf(p, "%ld %zu %ld", &rss, &thumbs, &loaded) != 3) {
      std::printf("  memory child failed\n");
      if (p) pclose(p);
      continue;
    }
    pclose(p);
    // Both terms in MiB, one from KB and one from bytes: 512,000 KB less 209,715,200 bytes is 500
    // - 200 = 300.
    const double over = rss / 1024.0 - thumbs / 1048576.0;
    print_row("peak RSS, " + std::to_string(n) + " images " + std::to_string(w) + "x" + std::to_string(h) + ", zoom " +
                  std::to_string(zoom),
              rss / 1024.0, "MiB",
              "after the load " + std::to_string(loaded / 1024) + " MiB; thumbnails held " +
                  std::to_string(thumbs / 1048576) + " MiB; over them",
              over);
  }
}

// "1000,5000" gives 1000 and 5000: atoi stops at the comma, and the inner loop then moves up to
// it. An empty string gives an empty list, and an entry that is not a number gives 0.
std::vector<int> parse_list(const char* s) {
  std::vector<int> v;
  for (const char* p = s; *p;) {
    v.push_back(std::atoi(p));
    while (*p && *p != ',') ++p;
    if (*p == ',') ++p;
  }
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  // Unlike gtk_init, this returns false without a display instead of ending the process, so the
  // message can be printed. It also takes GTK's own options out of argv, so the argument counts
  // below see just ours.
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "quillmark_bench needs a display: run it through scripts/bench\n");
    return 1;
  }
  // GTK was started through its C function, without a Gtk::Main object, so gtkmm's wrapper types
  // have to be registered here before a window is made.
  Gtk::Main::init_gtkmm_internals();
  // The child modes return before the options and the cache setup below: a child that went on
  // would wipe the cache folder its parent has set up and which it shares through the inherited
  // environment.
  if (argc == 4 && std::string(argv[1]) == "--child-memory") return child_memory(argv[2], std::atoi(argv[3]));
  if (argc == 4 && std::string(argv[1]) == "--child-cores") return child_cores(argv[2], argv[3]);
  if (argc == 5 && std::string(argv[1]) == "--child-interactive")
    return child_interactive(argv[2], parse_list(argv[3]), std::atoi(argv[4]));

  Options o;
  // Names are looked up as substrings, so neither the order nor the separator in --only matters:
  // the benches run in the order of the ifs below.
  std::string only = "thumbs,formats,keys,load,memory,batch,groups,cores,interactive,clocks,regex,stalls,card,cycles,video,live";
  int card_photos = 200;
  std::vector<int> stall_sizes{2000, 20000};
  std::vector<int> interactive_sizes{200, 2000, 10000, 20000};
  int core_photos = 300;
  int batch_files = 5000;
  int group_photos = 5000;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    const char* value = argv[i + 1];
    if (key == "--thumb-images") o.thumb_images = std::atoi(value);
    else if (key == "--runs") o.runs = std::atoi(value);
    else if (key == "--key-rows") o.key_sizes = parse_list(value);
    else if (key == "--load-images") o.load_sizes = parse_list(value);
    else if (key == "--memory-images") o.memory_size = std::atoi(value);
    else if (key == "--work") o.work = value;
    else if (key == "--batch-files") batch_files = std::atoi(value);
    else if (key == "--group-photos") group_photos = std::atoi(value);
    else if (key == "--core-photos") core_photos = std::atoi(value);
    else if (key == "--interactive-rows") interactive_sizes = parse_list(value);
    else if (key == "--stall-rows") stall_sizes = parse_list(value);
    else if (key == "--card-photos") card_photos = std::atoi(value);
    else if (key == "--only") only = value;
    else {
      std::fprintf(stderr, "unknown option %s\n", key.c_str());
      return 2;
    }
  }
  if (o.work.empty()) o.work = "/var/tmp/quillmark-bench";
  fs::create_directories(o.work);
  // Loads write the desktop's thumbnail cache: the benchmark's own, so that
  // every load it times starts cold unless it says otherwise.
  const std::string cache = (fs::path(o.work) / "cache").string();
  fs::remove_all(cache);
  // Set before the first window is made and before the child processes start; they inherit the
  // variable and so use the same cache. The 1 replaces a value the user may have set.
  setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  std::printf("Quillmark benchmark on %ld cores; corpus in %s\n", sysconf(_SC_NPROCESSORS_ONLN), o.work.c_str());
  std::printf("| %-44s | %19s | %-34s | %8s |\n", "figure", "median", "compared with", "ratio");
  if (only.find("thumbs") != std::string::npos) bench_thumbnails(o);
  if (only.find("formats") != std::string::npos) bench_formats(o.work, o.runs);
  if (only.find("keys") != std::string::npos) bench_keystrokes(o);
  if (only.find("load") != std::string::npos) bench_load(o);
  if (only.find("memory") != std::string::npos) bench_memory(o, argv[0]);
  if (only.find("batch") != std::string::npos) bench_batch(o.work, batch_files, o.runs);
  if (only.find("groups") != std::string::npos) bench_groups(o.work, group_photos, o.runs);
  if (only.find("cores") != std::string::npos) bench_cores(o.work, argv[0], core_photos, o.runs);
  if (only.find("interactive") != std::string::npos) bench_interactive(o.work, argv[0], interactive_sizes, o.runs);
  if (only.find("clocks") != std::string::npos) bench_clocks(20000, o.runs);
  if (only.find("regex") != std::string::npos) bench_runaway_regex(2000, o.runs);
  if (only.find("stalls") != std::string::npos) bench_batch_stalls(o.work, stall_sizes, o.runs);
  if (only.find("card") != std::string::npos) bench_card(o.work, card_photos, o.runs);
  if (only.find("cycles") != std::string::npos) bench_batch_cycles(o.work, 20000, 8);
  if (only.find("video") != std::string::npos) bench_video(o.work, 100, o.runs);
  if (only.find("live") != std::string::npos) bench_live_photos(o.work, 2000, o.runs);
  return 0;
}
