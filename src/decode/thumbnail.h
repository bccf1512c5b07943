#pragma once

#include <optional>
#include <vector>

#include <gdkmm/pixbuf.h>

#include "decode/image_file.h"

struct ThumbnailSize {
  int width = 0, height = 0;
};

// The size of an image's thumbnail in a square box of side box: the longer
// side fills it, the other keeps the aspect, truncated (0 for a sliver).
ThumbnailSize thumbnail_size(int image_width, int image_height, int box);

// Bytes a decode to this box would hold at its peak, as the decoders of
// gdk-pixbuf work (JPEGs decode at a reduced size).
std::uint64_t decode_peak_bytes(const ImageHeader& header, int box);

struct Thumbnail {
  Glib::RefPtr<Gdk::Pixbuf> pixbuf;  // empty when the height comes out as 0
};

// Decodes with the decoder of the header's format alone, never one chosen
// by the content, and never starts a decode over decode_memory_limit; turns
// the thumbnail upright by the image's EXIF orientation, or by orientation
// (1 to 8) when the bytes carry none. Empty when the image cannot be
// decoded, and for a RAW, whose preview is what decodes.
std::optional<Thumbnail> make_thumbnail(const std::vector<unsigned char>& bytes, const ImageHeader& header, int box,
                                        int orientation = 0);
