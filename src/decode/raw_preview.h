#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <gdkmm/pixbuf.h>

#include "decode/image_file.h"

// Previews of one RAW looked at: cameras embed two or three.
constexpr int max_raw_previews = 16;

// The JPEG or TIFF a camera embedded in a RAW, as the thumbnail shows it.
struct RawPreview {
  std::vector<unsigned char> bytes;
  ImageHeader header;  // of the preview itself
  int orientation = 1;  // the RAW's EXIF orientation, which the preview does not carry
};

// The smallest preview whose longer side is at least box, else the larger
// ones, then the smaller ones from the largest down, read from the RAW's
// bytes; the first that decodes (decodes(found) holds) is the one. Empty
// when none is there or none can be read.
std::optional<RawPreview> raw_preview(const std::vector<unsigned char>& raw, int box,
                                      const std::function<bool(const RawPreview&)>& decodes = {});

// Whether the first bytes are those of a RAW format: TIFF-based ones, CR3,
// CRW, ORF, RW2, RAF, MRW, X3F and Kyocera's. A RAW whose picture cannot be
// had is still a photo: it is shown with a stand-in.
bool has_raw_signature(const std::vector<unsigned char>& bytes);

// A grey frame with a crossed-out picture: a photo shown without its preview.
Glib::RefPtr<Gdk::Pixbuf> no_preview_picture(int box);
