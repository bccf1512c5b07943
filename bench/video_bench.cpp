#include "video_bench.h"

#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "bench_util.h"
#include "decode/video_file.h"
#include "support/video_fixtures.h"
#include "support/window_probe.h"

namespace fs = std::filesystem;

namespace {

// What the loader does for a clip the cache does not hold, on this thread.
double our_thumbnail_ms(const std::string& path) {
  const auto t = Clock::now();
  const std::vector<unsigned char> head = file_bytes(path);
  const auto container = video_container(head.data(), std::min<std::size_t>(head.size(), 65536));
  const auto video = container ? read_video(path, *container, 256, true) : std::nullopt;
  if (!video || !video->frame) std::abort();
  return ms_since(t);
}

double command_ms(const std::string& command) {
  const auto t = Clock::now();
  if (std::system(command.c_str()) != 0) std::abort();
  return ms_since(t);
}

}  // namespace

void bench_video(const std::string& work, int clips, int runs) {
  std::printf("\nVideo clips: 4K HEVC, 3 s, 25 fps\n");
  const fs::path dir = fs::path(work) / "clips-4k-hevc";
  const std::string one = (fs::path(work) / "clip-4k-hevc.mp4").string();
  if (!fs::exists(one)) write_clip(one, {.seconds = 3, .width = 3840, .height = 2160, .codec = "libx265"});
  if (!fs::exists(dir / ("C" + std::to_string(clips) + ".MP4"))) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (int i = 1; i <= clips; ++i) fs::copy_file(one, dir / ("C" + std::to_string(i) + ".MP4"));
  }
  const char* cache = std::getenv("XDG_CACHE_HOME");
  std::vector<double> loads;
  for (int r = 0; r < runs; ++r) {
    if (cache) fs::remove_all(fs::path(cache) / "thumbnails");  // cold: no thumbnail known
    RenamerWindow w;
    show_window(w);
    loads.push_back(timed_load(w, dir.string()));
    if (WindowProbe(w).photos.size() != static_cast<std::size_t>(clips)) std::abort();
  }
  print_row("cold load of " + std::to_string(clips) + " 4K HEVC clips", median(loads) / 1000, "s", "", 0);

  // One core for each, as a thumbnailer runs per file.
  cpu_set_t before;
  sched_getaffinity(0, sizeof before, &before);
  cpu_set_t first;
  CPU_ZERO(&first);
  CPU_SET(0, &first);
  sched_setaffinity(0, sizeof first, &first);
  std::vector<double> ours, thumbnailer, ffmpeg, startup;
  const std::string out = (fs::path(work) / "clip-thumb.png").string();
  for (int r = 0; r < runs; ++r) {
    ours.push_back(our_thumbnail_ms(one));
    thumbnailer.push_back(command_ms("taskset -c 0 ffmpegthumbnailer -i '" + one + "' -o '" + out + "' -s 256 2>/dev/null"));
    ffmpeg.push_back(command_ms("taskset -c 0 ffmpeg -nostdin -loglevel error -y -threads 1 -ss 0.3 -i '" + one +
                                "' -frames:v 1 -vf scale=256:-2 '" + out + "'"));
    startup.push_back(command_ms("taskset -c 0 ffmpeg -nostdin -loglevel error -version >/dev/null"));
  }
  sched_setaffinity(0, sizeof before, &before);
  const double mine = median(ours);
  print_row("thumbnail of one 4K HEVC clip, one core", mine, "ms", "", 0);
  print_row("  ffmpegthumbnailer -s 256, one core", median(thumbnailer), "ms", "ours / it", mine / median(thumbnailer));
  print_row("  ffmpeg -ss (a tenth in) -frames:v 1, one core", median(ffmpeg), "ms", "ours / it", mine / median(ffmpeg));
  print_row("  ffmpeg -version (the start of a process)", median(startup), "ms", "", 0);
}
