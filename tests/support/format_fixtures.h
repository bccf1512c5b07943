#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/image_fixtures.h"

// The formats phones and cameras write, made by the libraries that read them.
// The ImageSpec's EXIF dates, make, model and orientation go into each.
void write_heif(const std::string& path, const ImageSpec& image, bool avif = false, int thumbnail = 0);
void write_webp(const std::string& path, const ImageSpec& image);
void write_tiff(const std::string& path, const ImageSpec& image);

// A minimal DNG: the camera's preview JPEG (preview_width x preview_height)
// in the first directory, and a sensor image of image.width x image.height
// in a sub-directory, with the ImageSpec's EXIF.
struct DngSpec {
  int preview_width = 160, preview_height = 120;
  long preview_offset_shift = 0;  // added to the preview's offset: a lie past the end
  std::size_t sensor_bytes = 256;  // of the sensor's data (never read)
  bool rgb_preview = false;        // uncompressed RGB, as in a CR2's third directory, instead of a JPEG
  // A second, larger JPEG preview in a sub-directory beside the sensor's,
  // with only this share of its bytes kept (less than 1: cut short).
  int large_preview_width = 0, large_preview_height = 0;
  double large_preview_kept = 1.0;
};
std::vector<unsigned char> dng_bytes(const ImageSpec& image, const DngSpec& dng = {});
void write_dng(const std::string& path, const ImageSpec& image, const DngSpec& dng = {});

// A Sigma X3F of its header and one property list, each a name and value
// ("TIME": the camera's wall clock in seconds since 1970 as if UTC,
// "CAMMANUF", "CAMMODEL"): what ExifTool reads and Exiv2 cannot open.
std::vector<unsigned char> x3f_bytes(const std::vector<std::pair<std::string, std::string>>& properties);

// The EXIF block (TIFF header on) of the ImageSpec's tags.
std::vector<unsigned char> exif_block(const ImageSpec& image);
