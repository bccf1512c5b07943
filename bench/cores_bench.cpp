/*
 * Sets the window's loads of camera-like JPEGs against plain djpeg processes, once on all cores
 * and once on two. For each run bench_cores builds the folder, times djpeg over it, then starts
 * this program again through run_child, where child_cores does the loads in a process that taskset
 * can confine. The child's three times come back as text through a pipe. Its renaming uses the
 * folder up, so every run needs a new one.
 */
#include "cores_bench.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "bench_util.h"
#include "support/window_probe.h"
#include "corpus.h"
#include "thumbnails/decode_budget.h"

namespace fs = std::filesystem;

namespace {

// Camera-like JPEGs only: the floor's decoder reads nothing else.
std::string camera_folder(const std::string& work, int photos) {
  // The 64 originals are kept between runs, under a name that changes with corpus_version, and
  // only missing ones are written.
  const fs::path originals = fs::path(work) / (std::string("cores-originals-") + corpus_version);
  fs::create_directories(originals);
  std::vector<fs::path> sources;
  for (int i = 0; i < 64; ++i) {
    const fs::path src = originals / ("DSC_" + std::to_string(i) + ".JPG");
    if (!fs::exists(src)) write_photo_jpeg(src.string(), 4000, 3000, 300 + i, "2024:07:04 15:30:05");
    sources.push_back(src);
  }
  const fs::path dir = fs::path(work) / "cores";
  fs::remove_all(dir);
  fs::create_directories(dir);
  // Photo 64 links to source 0 again, and so on round. Renaming or removing a link leaves the
  // original in place.
  for (int i = 0; i < photos; ++i)
    fs::create_hard_link(sources[i % sources.size()], dir / ("IMG_" + std::to_string(1000 + i) + ".JPG"));
  return dir.string();
}

// The cores prefix stands before sh, so xargs and each djpeg inherit its limit. The pipeline's
// status is that of xargs, which is not zero when a djpeg fails; the result is then -1.
double floor_ms(const std::string& folder, const std::string& cores, int processes) {
  const std::string cmd = cores + "sh -c \"ls '" + folder + "'/*.JPG | xargs -P " + std::to_string(processes) +
                          " -n 1 djpeg -scale 1/8 -outfile /dev/null\"";
  const auto t = Clock::now();
  if (std::system(cmd.c_str()) != 0) return -1;
  return ms_since(t);
}

struct ChildTimes {
  double cold = 0, reload = 0, warm = 0;
};

bool run_child(const std::string& self, const std::string& folder, const std::string& cores, const std::string& work,
               ChildTimes& out) {
  // Removed before every child, so that its first load finds no thumbnails and is a cold one.
  const std::string cache = (fs::path(work) / "cores-cache").string();
  fs::remove_all(cache);
  const std::string cmd = cores + "'" + self + "' --child-cores '" + folder + "' '" + cache + "'";
  FILE* p = popen(cmd.c_str(), "r");
  // The order of the three numbers has to match the printf at the end of child_cores. Fewer than
  // three count as a failed child.
  const bool ok = p && std::fscanf(p, "%lf %lf %lf", &out.cold, &out.reload, &out.warm) == 3;
  if (p) pclose(p);
  return ok;
}

}  // namespace

int child_cores(const std::string& folder, const std::string& cache) {
  // Set before the first window is made, because GLib reads the variable once and keeps the value.
  setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  ChildTimes t;
  {
    RenamerWindow w;
    show_window(w);
    t.cold = timed_load(w, folder);
    WindowProbe(w).pattern_entry.set_text("trip_####");
    // The clock starts before the batch, so the figure covers the renaming as well as the reload.
    // load_over stays false while the batch's worker runs.
    const auto start = Clock::now();
    w.on_rename_execute();
    iterate_until([&] { return load_over(w); });
    t.reload = ms_since(start);
  }
  {
    // The first window is gone by now, so what makes this load faster has to come from the cache
    // on disk and not from that window's memory.
    RenamerWindow w;
    show_window(w);
    t.warm = timed_load(w, folder);
  }
  std::printf("%.3f %.3f %.3f\n", t.cold, t.reload, t.warm);
  return 0;
}

void bench_cores(const std::string& work, const std::string& self, int photos, int runs) {
  if (std::system("command -v djpeg >/dev/null 2>&1") != 0) {
    std::printf("\n  (djpeg not installed: apt-get install libjpeg-turbo-progs for the decode floor)\n");
    return;
  }
  std::printf("\nAll cores: %d JPEGs of 4000x3000 (64 distinct), %u loader threads\n", photos, loader_threads());
  for (const auto& [cores, processes, label] :
       {std::tuple{std::string(), static_cast<int>(loader_threads()), std::string("all cores")},
        std::tuple{std::string("taskset -c 0,1 "), 2, std::string("2 cores")}}) {
    std::vector<double> floors, cold, reload, warm;
    for (int r = 0; r < runs; ++r) {
      const std::string folder = camera_folder(work, photos);
      floors.push_back(floor_ms(folder, cores, processes));
      ChildTimes t;
      if (!run_child(self, folder, cores, work, t)) {
        std::printf("  the load child failed\n");
        return;
      }
      cold.push_back(t.cold);
      reload.push_back(t.reload);
      warm.push_back(t.warm);
    }
    // The cold load's ratio is to the floor: 3000 ms against 2000 ms shows 1.50. The warm load and
    // the reload are set against the cold load instead.
    const double f = median(floors), c = median(cold);
    print_row("cold load, " + label, c, "ms", "djpeg -scale 1/8 per core: " + std::to_string(int(f)) + " ms", c / f);
    print_row("warm load (cache filled), " + label, median(warm), "ms", "cold load", median(warm) / c);
    print_row("reload after renaming all, " + label, median(reload), "ms", "cold load", median(reload) / c);
  }
}
