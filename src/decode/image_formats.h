#pragma once

#include <optional>
#include <vector>

#include <gdkmm/pixbuf.h>

#include "decode/image_file.h"

// HEIF, AVIF, WebP, TIFF and RAW headers (JPEG and PNG are read_image_header's own).
std::optional<ImageHeader> other_image_header(const std::vector<unsigned char>& bytes, bool raw_name);

// The HEIF's box walk alone: its number of items, or -1 when the boxes
// cannot hold a HEIF's metadata.
int heif_item_count(const std::vector<unsigned char>& bytes);
std::optional<ImageHeader> heif_header(const std::vector<unsigned char>& bytes);
std::optional<ImageHeader> webp_header(const std::vector<unsigned char>& bytes);

// The JPEG that a TIFF of one JPEG-compressed strip wraps, as cameras
// embed their previews; empty for any other TIFF.
std::vector<unsigned char> tiff_jpeg_strip(const std::vector<unsigned char>& bytes);

// Decoded at about width x height: a HEIF from its embedded thumbnail when
// that is large enough, a WebP scaled inside the decoder. Empty when the
// bytes do not decode.
Glib::RefPtr<Gdk::Pixbuf> decode_heif(const std::vector<unsigned char>& bytes, int width, int height);
Glib::RefPtr<Gdk::Pixbuf> decode_webp(const std::vector<unsigned char>& bytes, const ImageHeader& header, int width,
                                      int height);

// The EXIF block of a HEIF's primary image, from its TIFF header on; empty without one.
std::vector<unsigned char> heif_exif_block(const std::vector<unsigned char>& bytes);

// Once, before any decode.
void init_image_decoders();
