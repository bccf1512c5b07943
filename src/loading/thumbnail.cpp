#include "loading/thumbnail.h"

#include <gdkmm/pixbufloader.h>

ThumbnailSize thumbnail_size(int image_width, int image_height, int box) {
  if (image_width <= 0 || image_height <= 0) return {0, 0};
  // The longer side fills the box, the other keeps the aspect, truncated.
  if (image_width >= image_height)
    return {box, static_cast<int>(static_cast<long long>(image_height) * box / image_width)};
  return {static_cast<int>(static_cast<long long>(image_width) * box / image_height), box};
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

std::uint64_t decode_peak_bytes(const ImageHeader& h, int box) {
  const ThumbnailSize want = thumbnail_size(h.width, h.height, box);
  const int want_w = std::max(1, want.width), want_h = std::max(1, want.height);
  const std::uint64_t thumb = std::uint64_t(want_w) * std::uint64_t(want_h) * 4;
  const std::uint64_t full = std::uint64_t(h.width) * std::uint64_t(h.height);
  if (h.kind == ImageKind::Png) return full * 4 + thumb;
  const int d = jpeg_scale_denominator(h, want_w, want_h);
  const std::uint64_t out = std::uint64_t((h.width + d - 1) / d) * ((h.height + d - 1) / d) * 4;
  // A progressive JPEG keeps every coefficient of the full image.
  const std::uint64_t coefficients = h.progressive ? full * h.channels * 2 : 0;
  return out + coefficients + thumb;
}

std::optional<Thumbnail> make_thumbnail(const std::vector<unsigned char>& bytes,
                                        const ImageHeader& header, int box) {
  if (box <= 0) return std::nullopt;
  if (decode_peak_bytes(header, box) > decode_memory_limit) return std::nullopt;
  // A square box fits the image the same turned or not: the decode size
  // does not wait for the orientation.
  const ThumbnailSize want = thumbnail_size(header.width, header.height, box);
  try {
    auto loader = Gdk::PixbufLoader::create(header.kind == ImageKind::Png ? "png" : "jpeg");
    // Decoding straight to the thumbnail size lets the JPEG decoder skip
    // most of the work; a zero side still needs a decode to tell a broken
    // file from a sound one.
    loader->set_size(std::max(1, want.width), std::max(1, want.height));
    loader->write(bytes.data(), bytes.size());
    loader->close();
    Glib::RefPtr<Gdk::Pixbuf> decoded = loader->get_pixbuf();
    if (!decoded) return std::nullopt;
    Thumbnail result;
    if (want.width == 0 || want.height == 0) return result;
    // The EXIF orientation, which the JPEG loader hands over as an option:
    // a portrait photo stored sideways shows upright.
    const std::string orientation = decoded->get_option("orientation");
    const bool turned = orientation == "5" || orientation == "6" || orientation == "7" || orientation == "8";
    decoded = decoded->apply_embedded_orientation();
    const int width = turned ? want.height : want.width, height = turned ? want.width : want.height;
    if (decoded->get_width() != width || decoded->get_height() != height)
      decoded = decoded->scale_simple(width, height, Gdk::INTERP_BILINEAR);
    result.pixbuf = decoded;
    return result;
  } catch (const Glib::Error&) {
    return std::nullopt;
  }
}
