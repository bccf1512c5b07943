#pragma once

#include <optional>
#include <vector>

#include <gdkmm/pixbuf.h>

#include "loading/image_file.h"

// The thumbnail height for a width: the image's aspect kept, truncated.
int thumbnail_height(int image_width, int image_height, int thumbnail_width);

// Bytes a decode to this thumbnail width would hold at its peak, as the
// decoders of gdk-pixbuf work (JPEGs decode at a reduced size).
std::uint64_t decode_peak_bytes(const ImageHeader& header, int thumbnail_width);

struct Thumbnail {
  Glib::RefPtr<Gdk::Pixbuf> pixbuf;  // empty when the height comes out as 0
};

// Decodes with the JPEG or the PNG loader alone, never one chosen by the
// content, and never starts a decode over decode_memory_limit. Empty when
// the image cannot be decoded.
std::optional<Thumbnail> make_thumbnail(const std::vector<unsigned char>& bytes,
                                        const ImageHeader& header, int thumbnail_width);
