/*
 * Draws photo-like pictures from a seed, saves them as JPEG with an EXIF date or as PNG with
 * alpha, and fills folders with hard links to a few of them. make_folder writes an original or a
 * link only if it is missing, so repeated calls cost little.
 */
#include "corpus.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <random>

#include <exiv2/exiv2.hpp>
#include <gdkmm/pixbuf.h>

namespace {

// The seed fixes both the waves and the noise, so one seed gives the same pixels again with the
// same standard library.
Glib::RefPtr<Gdk::Pixbuf> photo(int width, int height, unsigned seed, bool alpha) {
  auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, alpha, 8, width, height);
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> noise(-20, 20);
  // Seed 107 gives fx = 5 and fy = 4. The pair repeats every 15 seeds; the noise still differs.
  const double fx = 3.0 + seed % 5, fy = 2.0 + seed % 3;
  guint8* px = pixbuf->get_pixels();
  // Rows may be padded, so a row's start comes from the stride and not from width * n.
  const int stride = pixbuf->get_rowstride(), n = pixbuf->get_n_channels();
  for (int y = 0; y < height; ++y) {
    const double v = double(y) / height;
    for (int x = 0; x < width; ++x) {
      const double u = double(x) / width;
      const double light = 0.5 + 0.5 * std::sin(fx * u * 3.14159 + fy * v * 2.1);
      const double texture = 0.5 + 0.5 * std::sin(u * 220.0 + std::sin(v * 37.0) * 4.0);
      guint8* p = px + y * stride + x * n;
      // Clamped before the cast, since noise can leave the byte range: a base of 0.95 is 242.25,
      // and 20 more makes 262.25, stored as 255.
      auto chan = [&](double base) {
        return static_cast<guint8>(std::clamp(base * 255.0 + noise(rng), 0.0, 255.0));
      };
      p[0] = chan(0.25 + 0.55 * light * v + 0.15 * texture);
      p[1] = chan(0.35 + 0.45 * light * (1 - v) + 0.1 * texture);
      p[2] = chan(0.55 + 0.35 * (1 - light) * u);
      if (alpha) p[3] = 255;
    }
  }
  return pixbuf;
}

}  // namespace

void write_photo_jpeg(const std::string& path, int width, int height, unsigned seed,
                      const std::string& exif_date) {
  photo(width, height, seed, false)->save(path, "jpeg", {"quality"}, {"90"});
  auto image = Exiv2::ImageFactory::open(path);
  // Read first, so that writeMetadata keeps what the file already holds and adds the date to it.
  image->readMetadata();
  image->exifData()["Exif.Photo.DateTimeDigitized"] = exif_date;
  image->writeMetadata();
}

void write_photo_png(const std::string& path, int width, int height, unsigned seed) {
  photo(width, height, seed, true)->save(path, "png");
}

std::string make_folder(const std::string& parent, const std::string& name, int n, int width,
                        int height, int distinct) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(parent) / (name + "-" + corpus_version);
  // Folders of one size share their originals: a few minutes to make.
  const fs::path originals = fs::path(parent) / ("originals-" + std::to_string(width) + "x" + std::to_string(height) +
                                                 "-" + std::to_string(distinct) + "-" + corpus_version);
  fs::create_directories(dir);
  fs::create_directories(originals);
  std::vector<std::string> sources;
  for (int i = 0; i < distinct; ++i) {
    // Sources 9, 19, 29 and so on are PNGs; fewer than ten distinct files means JPEGs only.
    const bool png = i % 10 == 9;
    const std::string src = (originals / ("src" + std::to_string(i) + (png ? ".png" : ".jpg"))).string();
    if (!fs::exists(src)) {
      // The JPEG dates run from day 10 to day 27, so the day has two digits and exists in June.
      if (png)
        write_photo_png(src, width, height, 100 + i);
      else
        write_photo_jpeg(src, width, height, 100 + i, "2024:06:" + std::to_string(10 + i % 18) + " 09:30:00");
    }
    sources.push_back(src);
  }
  for (int i = 0; i < n; ++i) {
    // distinct must be at least 1. With 20 sources, IMG_10020 links to source 0 again.
    const std::string& src = sources[i % sources.size()];
    const std::string link = (dir / ("IMG_" + std::to_string(10000 + i) + fs::path(src).extension().string())).string();
    // A hard link cannot cross file systems, which is why both folders lie under parent.
    if (!fs::exists(link)) fs::create_hard_link(src, link);
  }
  return dir.string();
}
