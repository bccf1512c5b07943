#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gdkmm/pixbuf.h>

#include "metadata/photo_facts.h"

struct ImageSpec {
  int width = 64;
  int height = 48;
  std::optional<std::string> exif_date;  // Exif.Photo.DateTimeDigitized
  std::optional<std::string> exif_original;  // Exif.Photo.DateTimeOriginal
  std::optional<std::string> subsec_original;
  std::optional<std::string> camera, make;  // Exif.Image.Model and Make
  std::optional<std::string> serial;        // Exif.Photo.BodySerialNumber
  std::optional<std::string> zone;          // Exif.Photo.OffsetTimeOriginal
  std::optional<std::string> content_id;    // a Live Photo's, in an Apple maker note
  std::optional<std::time_t> mtime;      // modification time, seconds
  bool progressive = false;              // JPEG only
  std::optional<int> orientation;        // Exif.Image.Orientation, 1 to 8
  Glib::RefPtr<Gdk::Pixbuf> pixels;      // instead of the test pattern (the formats' writers only)
};

// Red across, green down: where a pixel comes from shows in its colour.
Glib::RefPtr<Gdk::Pixbuf> test_pattern(int width, int height, bool alpha);
// Writes the ImageSpec's EXIF tags into the image at path, when it names any.
void add_exif(const std::string& path, const ImageSpec& image);

// Sets EXIF tags, by Exiv2 key, in the image at path.
void set_exif_tags(const std::string& path, const std::vector<std::pair<std::string, std::string>>& tags);
// What the loader reads of the file at path (its time taken as 2023-11-14
// 22:13:20 UTC).
PhotoFacts facts_of_file(const std::string& path);

// Generated images, decoded by the same libraries as the program's files.
void write_jpeg(const std::string& path, const ImageSpec& image = {});
void write_png(const std::string& path, const ImageSpec& image = {});
// By the extension of path: ".png" in any case gives a PNG, else a JPEG.
void write_image(const std::string& path, const ImageSpec& image = {});

void set_mtime(const std::string& path, std::time_t when);

// n names (prefix0.jpg, prefix1.jpg...) of one large JPEG, hard links to
// each other: a load of them keeps every worker busy for a while.
void write_large_copies(const std::string& folder, const std::string& prefix, int n);
