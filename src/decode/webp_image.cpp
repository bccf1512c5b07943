/*
 * Reads a WebP still's size and channels from its bytes, then decodes it at the size asked for
 * straight into a new pixbuf, the header's channel count deciding whether that has alpha.
 */
#include <webp/decode.h>

#include "decode/image_formats.h"

std::optional<ImageHeader> webp_header(const std::vector<unsigned char>& bytes) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK) return std::nullopt;
  // An animation has no one picture of its own to show.
  if (features.has_animation || features.width <= 0 || features.height <= 0) return std::nullopt;
  ImageHeader header;
  header.kind = ImageKind::Webp;
  header.width = features.width;
  header.height = features.height;
  header.channels = features.has_alpha ? 4 : 3;
  return header;
}

Glib::RefPtr<Gdk::Pixbuf> decode_webp(const std::vector<unsigned char>& bytes, const ImageHeader& header, int width,
                                      int height) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config) || width <= 0 || height <= 0) return {};
  const bool alpha = header.channels == 4;
  auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, alpha, 8, width, height);
  if (!pixbuf) return {};
  // Scaling inside the decoder holds only the output's rows, never the full image.
  config.options.use_scaling = 1;
  config.options.scaled_width = width;
  config.options.scaled_height = height;
  config.output.colorspace = alpha ? MODE_RGBA : MODE_RGB;
  // The decoder writes into the pixbuf's own memory, so it must step by the pixbuf's stride: rows
  // may be padded, 10 RGB pixels filling 30 bytes of a 32-byte row.
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = pixbuf->get_pixels();
  config.output.u.RGBA.stride = pixbuf->get_rowstride();
  config.output.u.RGBA.size = pixbuf->get_byte_length();
  const VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
  // External memory is not freed here: the pixels stay the pixbuf's.
  WebPFreeDecBuffer(&config.output);
  // A decode that stops partway gives an empty result, not a half-filled picture.
  return status == VP8_STATUS_OK ? pixbuf : Glib::RefPtr<Gdk::Pixbuf>();
}
