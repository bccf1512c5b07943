#include "decode/thumbnail.h"

#include <gdkmm/pixbufloader.h>

#include "decode/image_formats.h"
#include "metadata/exif_reader.h"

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
  switch (h.kind) {
    case ImageKind::Png:
    case ImageKind::Tiff:
    case ImageKind::Webp:  // scaled inside the decoder, but a lossless stream holds the full image
      return full * 4 + thumb;
    case ImageKind::Heif: {
      const bool from_thumbnail = std::max(h.preview_width, h.preview_height) >= std::max(want_w, want_h);
      const std::uint64_t pixels =
          from_thumbnail ? std::uint64_t(h.preview_width) * std::uint64_t(h.preview_height) : full;
      // The decoder's planes (up to 16 bits each) and the interleaved copy.
      return pixels * 10 + thumb;
    }
    case ImageKind::Raw:
      return thumb;  // its preview is decoded, and bounded, on its own
    case ImageKind::Jpeg:
      break;
  }
  const int d = jpeg_scale_denominator(h, want_w, want_h);
  const std::uint64_t out = std::uint64_t((h.width + d - 1) / d) * ((h.height + d - 1) / d) * 4;
  // A progressive JPEG keeps every coefficient of the full image.
  const std::uint64_t coefficients = h.progressive ? full * h.channels * 2 : 0;
  return out + coefficients + thumb;
}

namespace {

// With the loader of the header's format alone, never one chosen by the content.
Glib::RefPtr<Gdk::Pixbuf> decode_with_loader(const std::vector<unsigned char>& bytes, const ImageHeader& header,
                                             ThumbnailSize want) {
  const char* type = header.kind == ImageKind::Png ? "png" : header.kind == ImageKind::Tiff ? "tiff" : "jpeg";
  auto loader = Gdk::PixbufLoader::create(type);
  // Decoding straight to the thumbnail size lets the JPEG decoder skip
  // most of the work; a zero side still needs a decode to tell a broken
  // file from a sound one.
  loader->set_size(std::max(1, want.width), std::max(1, want.height));
  loader->write(bytes.data(), bytes.size());
  loader->close();
  return loader->get_pixbuf();
}

}  // namespace

std::optional<Thumbnail> make_thumbnail(const std::vector<unsigned char>& bytes, const ImageHeader& header, int box,
                                        int orientation) {
  if (box <= 0 || header.kind == ImageKind::Raw) return std::nullopt;
  if (decode_peak_bytes(header, box) > decode_memory_limit) return std::nullopt;
  // A square box fits the image the same turned or not: the decode size
  // does not wait for the orientation.
  const ThumbnailSize want = thumbnail_size(header.width, header.height, box);
  try {
    Glib::RefPtr<Gdk::Pixbuf> decoded;
    const int want_w = std::max(1, want.width), want_h = std::max(1, want.height);
    if (header.kind == ImageKind::Heif) {
      // Turned upright by the decoder, from the file's own transformations.
      decoded = decode_heif(bytes, want_w, want_h);
      orientation = 0;
    } else if (header.kind == ImageKind::Webp) {
      decoded = decode_webp(bytes, header, want_w, want_h);
      if (orientation == 0) orientation = read_exif_facts(bytes.data(), bytes.size()).orientation;
    } else {
      decoded = decode_with_loader(bytes, header, want);
    }
    if (!decoded) return std::nullopt;
    Thumbnail result;
    if (want.width == 0 || want.height == 0) return result;
    // The JPEG and TIFF loaders hand the EXIF orientation over as an
    // option; the other decoders' orientation goes in the same way.
    if (orientation > 1 && decoded->get_option("orientation").empty())
      decoded->set_option("orientation", std::to_string(orientation));
    const std::string turn = decoded->get_option("orientation");
    const bool turned = turn == "5" || turn == "6" || turn == "7" || turn == "8";
    // A portrait photo stored sideways shows upright.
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
