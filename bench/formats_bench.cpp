/*
 * Times the making of a 256-pixel thumbnail from the same picture in several formats, each as a
 * ratio to the JPEG. bench_formats first writes the files that are missing, all from the pixels of
 * one JPEG, then runs thumbnail_ms over each and takes the median. The files stay in a folder
 * named after corpus_version, so later runs only time them.
 */
#include "formats_bench.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

#include "bench_util.h"
#include "corpus.h"
#include "decode/image_file.h"
#include "decode/raw_preview.h"
#include "decode/thumbnail.h"
#include "names/image_names.h"
#include "support/format_fixtures.h"

namespace fs = std::filesystem;

namespace {

// What a loader worker does for a file the cache does not hold: read it,
// find its format, take a RAW's preview, decode at the cache's large size.
double thumbnail_ms(const std::string& path) {
  const auto t = Clock::now();
  auto file = read_image_file(path);
  auto header = file ? read_image_header(file->bytes, has_raw_extension(path)) : std::nullopt;
  // A failed step aborts the whole bench, here and below, since the time of a thumbnail that was
  // not made would look like a fast one.
  if (!header) std::abort();
  const std::vector<unsigned char>* bytes = &file->bytes;
  ImageHeader shown = *header;
  int orientation = 0;
  std::optional<RawPreview> preview;
  // For a RAW the embedded preview is decoded in place of the file, so bytes, header and
  // orientation all switch to it together. preview is declared outside this block because bytes
  // points into it until make_thumbnail is done.
  if (header->kind == ImageKind::Raw) {
    preview = raw_preview(file->bytes, 256);
    if (!preview) std::abort();
    bytes = &preview->bytes;
    shown = preview->header;
    orientation = preview->orientation;
  }
  auto thumb = make_thumbnail(*bytes, shown, 256, orientation);
  // The picture is wider than high: 4000x3000 scaled to fit 256 is 256x192. An upright picture
  // would be 192 wide and end here.
  if (!thumb || !thumb->pixbuf || thumb->pixbuf->get_width() != 256) std::abort();
  return ms_since(t);
}

}  // namespace

void bench_formats(const std::string& work, int runs) {
  const fs::path dir = fs::path(work) / (std::string("formats-") + corpus_version);
  fs::create_directories(dir);
  const std::string jpeg = (dir / "photo.jpg").string();
  if (!fs::exists(jpeg)) write_photo_jpeg(jpeg, 4000, 3000, 11, "2023:08:01 12:00:00");
  // Its pixels are still unset. The writers below capture photo by reference, so they see the
  // pixels once the loop has loaded them.
  ImageSpec photo{.width = 4000, .height = 3000, .exif_original = "2023:08:01 12:00:00"};
  struct Format {
    const char* figure;
    // The extension matters: thumbnail_ms passes has_raw_extension of the path to the header
    // reader.
    const char* name;
    std::function<void(const std::string&)> write;
  } formats[] = {
      {"HEIC as phones write it (320 px thumbnail inside)", "phone.heic",
       [&](const std::string& p) { write_heif(p, photo, false, 320); }},
      {"HEIC without a thumbnail inside", "bare.heic", [&](const std::string& p) { write_heif(p, photo); }},
      {"AVIF", "photo.avif", [&](const std::string& p) { write_heif(p, photo, true); }},
      {"WebP, quality 85", "photo.webp", [&](const std::string& p) { write_webp(p, photo); }},
      {"TIFF, uncompressed", "photo.tif", [&](const std::string& p) { write_tiff(p, photo); }},
      {"RAW (DNG), full-size preview, 20 MB", "full.dng",
       [&](const std::string& p) {
         write_dng(p, photo, {.preview_width = 4000, .preview_height = 3000, .sensor_bytes = 20u << 20});
       }},
      {"RAW (DNG), 1620x1215 preview, 20 MB", "small.dng",
       [&](const std::string& p) {
         write_dng(p, photo, {.preview_width = 1620, .preview_height = 1215, .sensor_bytes = 20u << 20});
       }},
  };
  for (const Format& f : formats) {
    const std::string path = (dir / f.name).string();
    // A file from an earlier run is taken as it is, so a changed writer or spec shows only after
    // corpus_version changes or the folder is removed.
    if (fs::exists(path)) continue;
    // Decoded at most once, and not at all when every file is there already.
    if (!photo.pixels) photo.pixels = Gdk::Pixbuf::create_from_file(jpeg);
    f.write(path);
  }
  std::printf("\nFormats: one 4000x3000 photo-like picture, thumbnail of 256 (the cache's large size), one thread\n");
  const auto timed = [&](const std::string& path) {
    std::vector<double> ms;
    thumbnail_ms(path);  // the file in the page cache, as for the JPEG
    for (int r = 0; r < runs; ++r) ms.push_back(thumbnail_ms(path));
    return median(ms);
  };
  // The JPEG goes first because every later ratio divides by it: 60 ms against 20 ms shows 3.00.
  const double base = timed(jpeg);
  print_row("JPEG, " + std::to_string(fs::file_size(jpeg) / 1000) + " kB", base, "ms", "(baseline)", 1.0);
  for (const Format& f : formats) {
    const std::string path = (dir / f.name).string();
    const double ms = timed(path);
    print_row(std::string(f.figure) + ", " + std::to_string(fs::file_size(path) / 1000) + " kB", ms, "ms",
              "ratio to the JPEG", ms / base);
  }
}
