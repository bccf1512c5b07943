/*
 * Makes JPEG and PNG test images from a generated pattern and gives files EXIF tags and
 * modification times. The writers save the pixels with gdk-pixbuf, have add_exif reopen the file
 * through Exiv2, and set the time last, since rewriting the file would change it. It also reads a
 * file back through the program's own EXIF reader, so that tests can compare what was written with
 * what is understood.
 */
#include "support/image_fixtures.h"

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <exiv2/exiv2.hpp>
#include <gdkmm/pixbuf.h>

#include "metadata/exif_reader.h"
#include "support/video_fixtures.h"

// Red and green run from 0 to 255 across and down: at width 64, x = 32 gives red 129 and x = 63
// gives 255. The max keeps a one-pixel side from dividing by zero. Alpha, when asked for, is fully
// opaque.
Glib::RefPtr<Gdk::Pixbuf> test_pattern(int width, int height, bool alpha) {
  auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, alpha, 8, width, height);
  const int stride = pixbuf->get_rowstride(), channels = pixbuf->get_n_channels();
  guint8* pixels = pixbuf->get_pixels();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      guint8* p = pixels + y * stride + x * channels;
      p[0] = static_cast<guint8>(x * 255 / std::max(1, width - 1));
      p[1] = static_cast<guint8>(y * 255 / std::max(1, height - 1));
      p[2] = static_cast<guint8>((x ^ y) & 0xff);
      if (alpha) p[3] = 255;
    }
  return pixbuf;
}

namespace {

Glib::RefPtr<Gdk::Pixbuf> pattern(int width, int height, bool alpha) { return test_pattern(width, height, alpha); }

}  // namespace

void add_exif(const std::string& path, const ImageSpec& image) {
  // Pointers to the spec's optionals, so that one table serves both to see whether a tag is set
  // and to write it.
  const std::pair<const char*, const std::optional<std::string>*> tags[] = {
      {"Exif.Photo.DateTimeDigitized", &image.exif_date},
      {"Exif.Photo.DateTimeOriginal", &image.exif_original},
      {"Exif.Photo.SubSecTimeOriginal", &image.subsec_original},
      {"Exif.Image.Model", &image.camera},
      {"Exif.Image.Make", &image.make},
      {"Exif.Photo.BodySerialNumber", &image.serial},
      {"Exif.Photo.OffsetTimeOriginal", &image.zone}};
  const std::optional<std::string> note =
      image.content_id ? std::optional<std::string>(apple_maker_note(*image.content_id)) : std::nullopt;
  bool any = image.orientation.has_value() || image.content_id.has_value();
  for (const auto& [key, value] : tags) any = any || value->has_value();
  // With no tag to write, the file is left exactly as it was saved, without an EXIF block.
  if (!any) return;
  auto file = Exiv2::ImageFactory::open(path);
  // Read first, so that the write below keeps the metadata already in the file.
  file->readMetadata();
  for (const auto& [key, value] : tags)
    if (*value) file->exifData()[key] = **value;
  if (image.orientation) file->exifData()["Exif.Image.Orientation"] = static_cast<uint16_t>(*image.orientation);
  if (note) file->exifData()["Exif.Photo.MakerNote"] = *note;
  file->writeMetadata();
}

// Tags are applied in order, so a key given twice ends with its later value.
void set_exif_tags(const std::string& path, const std::vector<std::pair<std::string, std::string>>& tags) {
  auto file = Exiv2::ImageFactory::open(path);
  file->readMetadata();
  for (const auto& [key, value] : tags) file->exifData()[key] = value;
  file->writeMetadata();
}

PhotoFacts facts_of_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return photo_facts(read_exif_facts(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()),
                     {1700000000, 0});
}

void write_jpeg(const std::string& path, const ImageSpec& image) {
  std::vector<Glib::ustring> keys{"quality"}, values{"85"};
  if (image.progressive) {
    keys.push_back("progressive");  // honoured by gdk-pixbuf 2.42 and later
    values.push_back("yes");
  }
  pattern(image.width, image.height, false)->save(path, "jpeg", keys, values);
  add_exif(path, image);
  if (image.mtime) set_mtime(path, *image.mtime);
}

void write_png(const std::string& path, const ImageSpec& image) {
  // Saved with an alpha channel, unlike the JPEG, though each pixel is opaque.
  pattern(image.width, image.height, true)->save(path, "png");
  add_exif(path, image);
  if (image.mtime) set_mtime(path, *image.mtime);
}

void write_image(const std::string& path, const ImageSpec& image) {
  std::string lower = path;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // The length test comes first because size() - 4 would wrap round for a shorter path. Only the
  // lowered copy is compared; the file keeps the path's own case.
  if (lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".png") == 0)
    write_png(path, image);
  else
    write_jpeg(path, image);
}

// Sets the access time to the same moment, in whole seconds.
void set_mtime(const std::string& path, std::time_t when) {
  struct utimbuf times {when, when};
  if (::utime(path.c_str(), &times) != 0) throw std::runtime_error("utime failed: " + path);
}

// The first file is written even when n is below 1. The links share its data, tags and times, so a
// change made in place through one name shows in all of them. A link name that already exists
// makes this throw.
void write_large_copies(const std::string& folder, const std::string& prefix, int n) {
  const std::string first = folder + "/" + prefix + "0.jpg";
  write_jpeg(first, {.width = 4000, .height = 3000});
  for (int i = 1; i < n; ++i)
    std::filesystem::create_hard_link(first, folder + "/" + prefix + std::to_string(i) + ".jpg");
}
