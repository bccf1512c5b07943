#pragma once

#include <optional>
#include <vector>

#include "decode/image_file.h"

// Previews of one RAW looked at: cameras embed two or three.
constexpr int max_raw_previews = 16;

// The JPEG or TIFF a camera embedded in a RAW, as the thumbnail shows it.
struct RawPreview {
  std::vector<unsigned char> bytes;
  ImageHeader header;  // of the preview itself
  int orientation = 1;  // the RAW's EXIF orientation, which the preview does not carry
};

// The smallest preview whose longer side is at least box, else the largest,
// read from the RAW's bytes; empty when none is there or none can be read.
std::optional<RawPreview> raw_preview(const std::vector<unsigned char>& raw, int box);
