#include "loading/thumbnail.h"

#include <gdkmm/pixbufloader.h>

int thumbnail_height(int image_width, int image_height, int thumbnail_width) {
  if (image_width <= 0) return 0;
  return static_cast<int>(static_cast<long long>(image_height) * thumbnail_width / image_width);
}

namespace {

// The scale gdk-pixbuf's JPEG loader picks: the smallest output that is
// still at least the requested size.
int jpeg_scale_denominator(const ImageHeader& h, int want_w, int want_h) {
  int denom = 1;
  for (int d = 2; d <= 8; d *= 2) {
    const int out_w = (h.width + d - 1) / d, out_h = (h.height + d - 1) / d;
    if (out_w < want_w || out_h < want_h) break;
    denom = d;
  }
  return denom;
}

}  // namespace

std::uint64_t decode_peak_bytes(const ImageHeader& h, int thumbnail_width) {
  const std::uint64_t want_h = std::max(1, thumbnail_height(h.width, h.height, thumbnail_width));
  const std::uint64_t thumb = std::uint64_t(thumbnail_width) * want_h * 4;
  const std::uint64_t full = std::uint64_t(h.width) * std::uint64_t(h.height);
  if (h.kind == ImageKind::Png) return full * 4 + thumb;
  const int d = jpeg_scale_denominator(h, thumbnail_width, static_cast<int>(want_h));
  const std::uint64_t out = std::uint64_t((h.width + d - 1) / d) * ((h.height + d - 1) / d) * 4;
  // A progressive JPEG keeps every coefficient of the full image.
  const std::uint64_t coefficients = h.progressive ? full * h.channels * 2 : 0;
  return out + coefficients + thumb;
}

std::optional<Thumbnail> make_thumbnail(const std::vector<unsigned char>& bytes,
                                        const ImageHeader& header, int thumbnail_width) {
  if (thumbnail_width <= 0) return std::nullopt;
  if (decode_peak_bytes(header, thumbnail_width) > decode_memory_limit) return std::nullopt;
  const int want_h = thumbnail_height(header.width, header.height, thumbnail_width);
  try {
    auto loader = Gdk::PixbufLoader::create(header.kind == ImageKind::Png ? "png" : "jpeg");
    // Decoding straight to the thumbnail size lets the JPEG decoder skip
    // most of the work; a zero height still needs a decode to tell a broken
    // file from a sound one.
    loader->set_size(thumbnail_width, std::max(1, want_h));
    loader->write(bytes.data(), bytes.size());
    loader->close();
    Glib::RefPtr<Gdk::Pixbuf> decoded = loader->get_pixbuf();
    if (!decoded) return std::nullopt;
    Thumbnail result;
    if (want_h == 0) return result;
    if (decoded->get_width() != thumbnail_width || decoded->get_height() != want_h)
      decoded = decoded->scale_simple(thumbnail_width, want_h, Gdk::INTERP_BILINEAR);
    result.pixbuf = decoded;
    return result;
  } catch (const Glib::Error&) {
    return std::nullopt;
  }
}
