/*
 * Times the loading of video clips and the pairing of stills with their movies. For clips, a
 * folder of copies is loaded cold in a window, and then one clip's thumbnail is made on a single
 * core by our code and by two command-line tools in turn. For Live Photos, the folder scan runs
 * over three layouts of the same stills, first from the page cache and then with their pages
 * dropped. Test files are generated under the work folder and reused by later runs, and a load or
 * scan with a wrong count aborts.
 */
#include "video_bench.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "bench_util.h"
#include "decode/video_file.h"
#include "loading/folder_scan.h"
#include "support/format_fixtures.h"
#include "support/video_fixtures.h"
#include "support/window_probe.h"

namespace fs = std::filesystem;

namespace {

// What the loader does for a clip the cache does not hold, on this thread.
double our_thumbnail_ms(const std::string& path) {
  // The time includes reading the whole file, as head holds all of it, though at most its first
  // 65,536 bytes go to video_container; the min covers shorter files. A clip without a frame
  // aborts rather than counting as a quick one.
  const auto t = Clock::now();
  const std::vector<unsigned char> head = file_bytes(path);
  const auto container = video_container(head.data(), std::min<std::size_t>(head.size(), 65536));
  const auto video = container ? read_video(path, *container, 256, true) : std::nullopt;
  if (!video || !video->frame) std::abort();
  return ms_since(t);
}

double command_ms(const std::string& command) {
  const auto t = Clock::now();
  // The shell and the start of the process are part of the time. A tool that is missing or fails
  // aborts the benchmark.
  if (std::system(command.c_str()) != 0) std::abort();
  return ms_since(t);
}

}  // namespace

void bench_video(const std::string& work, int clips, int runs) {
  std::printf("\nVideo clips: 4K HEVC, 3 s, 25 fps\n");
  const fs::path dir = fs::path(work) / "clips-4k-hevc";
  const std::string one = (fs::path(work) / "clip-4k-hevc.mp4").string();
  if (!fs::exists(one)) write_clip(one, {.seconds = 3, .width = 3840, .height = 2160, .codec = "libx265"});
  // Copies are made in number order, so the last one being there means an earlier run got to the
  // end of the set; otherwise the folder is made afresh.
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
  // The mask applies to this thread and is inherited by the threads and processes it starts from
  // here on. It is saved first and put back after the loop, so that later benches get their cores
  // back.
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
    // 0.3 s is a tenth of the 3-second clip. A height of -2 keeps the shape with an even number:
    // 3840x2160 becomes 256x144.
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

namespace {

// Copies of one file, each with its own identifier in place of model's (of
// the same length, so the file stays whole).
void copy_with_id(const std::vector<unsigned char>& model, const std::string& id, const std::string& new_id,
                  const fs::path& to) {
  std::vector<unsigned char> bytes = model;
  // std::copy returns the position after the new identifier, so the search goes on from there and
  // replaces all occurrences.
  for (auto at = bytes.begin(); (at = std::search(at, bytes.end(), id.begin(), id.end())) != bytes.end();)
    at = std::copy(new_id.begin(), new_id.end(), at);
  write_bytes(to.string(), bytes);
}

// Drops the folder's files from the page cache, as after a card is put in.
void forget_pages(const fs::path& dir) {
  for (const auto& entry : fs::directory_iterator(dir)) {
    const int fd = open(entry.path().c_str(), O_RDONLY);
    if (fd < 0) continue;
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
  }
}

}  // namespace

void bench_live_photos(const std::string& work, int pairs, int runs) {
  std::printf("\nLive Photos: the folder's scan, which reads the identifiers of stills and movies\n");
  const fs::path root = fs::path(work) / ("live-" + std::to_string(pairs));
  const std::string id = "A0000000-0000-0000-0000-000000000000";
  const auto id_of = [&](int i) {
    char text[40];
    // Seven digits keep the text at 36 characters, the length of the model's identifier, for i up
    // to 9,999,999: 12 gives A0000012 followed by the same zeros. The pairs count from 1, so no
    // copy keeps the model's own.
    std::snprintf(text, sizeof text, "A%07d-0000-0000-0000-000000000000", i);
    return std::string(text);
  };
  const char* kinds[] = {"stills", "same-stems", "apart"};
  // The loop below writes this file last, so finding it means all three folders were filled.
  if (!fs::exists(root / "apart" / ("MOVIE_" + std::to_string(pairs) + ".MOV"))) {
    fs::remove_all(root);
    for (const char* kind : kinds) fs::create_directories(root / kind);
    const std::string heic = (root / "model.HEIC").string(), mov = (root / "model.MOV").string();
    write_heif(heic, {.width = 512, .height = 384, .exif_original = "2024:07:04 10:00:00", .content_id = id});
    write_clip(mov, {.seconds = 2, .content_id = id});
    const std::vector<unsigned char> still = file_bytes(heic), movie = file_bytes(mov);
    for (int i = 1; i <= pairs; ++i) {
      const std::string stem = "IMG_" + std::to_string(1000 + i);
      for (const char* kind : kinds) copy_with_id(still, id, id_of(i), root / kind / (stem + ".HEIC"));
      copy_with_id(movie, id, id_of(i), root / "same-stems" / (stem + ".MOV"));
      copy_with_id(movie, id, id_of(i), root / "apart" / ("MOVIE_" + std::to_string(i) + ".MOV"));
    }
  }
  const auto timed_scan = [&](const fs::path& dir, bool cold) {
    if (cold) forget_pages(dir);
    const auto t = Clock::now();
    const FolderScan scan = scan_folder(dir.string());
    const double ms = ms_since(t);
    std::size_t with_movie = 0;
    for (const auto& [name, companions] : scan.companions) with_movie += !companions.own.empty();
    // A movie must not be listed as a photo of its own, so the paths equal the pairs in all three
    // folders; outside stills, as many entries must also have found a movie.
    if (scan.paths.size() != static_cast<std::size_t>(pairs)) std::abort();
    if (dir.filename() != "stills" && with_movie != static_cast<std::size_t>(pairs)) std::abort();
    return ms;
  };
  const std::string n = std::to_string(pairs);
  for (const bool cold : {false, true}) {
    std::vector<double> stills, same, apart;
    for (int r = 0; r < runs; ++r) {
      stills.push_back(timed_scan(root / "stills", cold));
      same.push_back(timed_scan(root / "same-stems", cold));
      apart.push_back(timed_scan(root / "apart", cold));
    }
    const std::string when = cold ? " (pages dropped)" : " (in the page cache)";
    const double base = median(stills);
    print_row("scan of " + n + " HEICs alone" + when, base, "ms", "", 0);
    print_row("  " + n + " HEIC + MOV of one stem each", median(same), "ms", "/ alone", median(same) / base);
    print_row("  " + n + " HEIC + MOV named apart, paired by identifier", median(apart), "ms", "/ alone",
              median(apart) / base);
  }
}
