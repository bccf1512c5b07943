/*
 * Measures what RAWs and sidecars beside the photos cost the window, from the load through typing
 * a pattern to Apply and its reload. one_run takes a fresh folder and a new window through these
 * steps in that order and adds one value to each list of its Figures. bench_groups runs it with
 * and without companions and prints the ratios of the medians.
 */
#include "group_bench.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "bench_util.h"
#include "support/window_probe.h"
#include "corpus.h"

namespace fs = std::filesystem;

namespace {

// One entry a run in each list. Those of keystroke and preview are themselves medians over the
// keystrokes of that run.
struct Figures {
  std::vector<double> load, keystroke, preview, batch, apply;
};

// A fresh folder of photos; with companions, each has a RAW and a sidecar.
std::string fresh_folder(const std::string& work, int photos, bool companions) {
  const std::string name = companions ? "groups-pairs" : "groups-plain";
  // The run before has renamed its files, so the folder is made anew each time.
  fs::remove_all(fs::path(work) / (name + "-" + corpus_version));
  const std::string folder = make_folder(work, name, photos, 320, 240, 20);
  if (!companions) return folder;
  const std::string raw(64 * 1024, 'r');
  // A photo a.jpg gets a.CR2 and a.xmp. If the iterator comes to a file added here, its stem is
  // the same and the same two files are just written again.
  for (const auto& e : fs::directory_iterator(folder)) {
    const fs::path stem = e.path().parent_path() / e.path().stem();
    std::ofstream(stem.string() + ".CR2") << raw;
    std::ofstream(stem.string() + ".xmp") << "<x:xmpmeta/>";
  }
  return folder;
}

void one_run(const std::string& work, int photos, bool companions, Figures& f) {
  const std::string folder = fresh_folder(work, photos, companions);
  RenamerWindow w;
  show_window(w);
  f.load.push_back(timed_load(w, folder));
  // Companions must not become rows of their own: the count is that of the photos in both cases.
  if (WindowProbe(w).photos.size() != static_cast<std::size_t>(photos)) std::abort();
  std::vector<double> keys;
  for (int k = 0; k < 12; ++k)
    keys.push_back(until_painted(w, [&] { WindowProbe(w).pattern_entry.set_text(k % 2 ? "trip_####" : "day_####"); }));
  f.keystroke.push_back(median(keys));
  // The preview's own work for a keystroke, without waiting for the frame
  // it is painted in (the display clock rounds that up to 16.7 ms steps).
  std::vector<double> previews;
  // The patterns alternate so that each step changes the text. The last step, 19, is odd and
  // leaves trip_####, the pattern that the batch applies and the count of names at the end looks
  // for.
  for (int k = 0; k < 20; ++k) {
    const auto t0 = Clock::now();
    WindowProbe(w).pattern_entry.set_text(k % 2 ? "trip_####" : "day_####");
    previews.push_back(ms_since(t0));
  }
  f.preview.push_back(median(previews));
  // Both figures run from this start, so apply contains batch: a batch of 100 ms and a reload of
  // 250 ms give 100 and 350.
  const auto t = Clock::now();
  w.on_rename_execute();
  iterate_until([&] { return !WindowProbe(w).working(); });
  f.batch.push_back(ms_since(t));
  iterate_until([&] { return load_over(w); });
  f.apply.push_back(ms_since(t));
  // With companions 1000 photos have to give 3000 renamed files. A batch that left some behind
  // would look faster than it is, so a wrong count aborts.
  const std::size_t want = static_cast<std::size_t>(companions ? 3 * photos : photos);
  std::size_t renamed = 0;
  for (const auto& e : fs::directory_iterator(folder)) renamed += e.path().filename().string().rfind("trip_", 0) == 0;
  if (renamed != want) {
    std::fprintf(stderr, "groups: %zu of %zu files renamed\n", renamed, want);
    std::abort();
  }
}

}  // namespace

void bench_groups(const std::string& work, int photos, int runs) {
  std::printf("\nPhoto groups: %d photos of 320x240, alone and each with a RAW and a sidecar\n", photos);
  std::map<bool, Figures> figures;
  // Even runs take the folder with companions first, odd runs the plain one, so that a drift of
  // the machine falls on both.
  for (int r = 0; r < runs; ++r)
    for (bool companions : {r % 2 == 0, r % 2 != 0}) one_run(work, photos, companions, figures[companions]);
  const Figures& plain = figures[false];
  const Figures& pairs = figures[true];
  const auto row = [&](const std::string& what, const std::vector<double>& a, const std::vector<double>& b) {
    print_row(what + ", with companions", median(b), "ms", "the photos alone: " + std::to_string(int(median(a))) + " ms",
              median(b) / median(a));
  };
  row("load", plain.load, pairs.load);
  row("pattern keystroke, to the painted frame", plain.keystroke, pairs.keystroke);
  row("pattern keystroke, the preview's work", plain.preview, pairs.preview);
  row("Apply to the end of the reload", plain.apply, pairs.apply);
  // The batch has three times the files here, so a ratio of 3 means the same cost for each file.
  row("Apply: the batch alone (3x the files)", plain.batch, pairs.batch);
}
