/*
 * Reads the size, pixels and EXIF of HEIF and AVIF images through libheif. heif_item_count first
 * walks the boxes by hand, and parse hands the bytes to libheif only when that walk finds a known
 * brand and an acceptable number of items. heif_header, decode_heif and heif_exif_block each parse
 * the bytes afresh and work on the primary image; the first two also look through its thumbnails.
 * The libheif objects are held by unique_ptr, so an early return frees them.
 */
#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "decode/image_formats.h"

namespace {

// Reads n bytes, highest first, without a bounds check: the caller makes sure that at + n lies
// within b and that n is at most 8.
std::uint64_t be(const std::vector<unsigned char>& b, std::size_t at, int n) {
  std::uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | b[at + i];
  return v;
}

// type points into the file's bytes, so a box is of use only while they live.
struct Box {
  std::size_t body = 0, end = 0;  // the content after the header, and its end
  std::string_view type;
};

// The box at at, within end; empty type when it does not fit.
Box box_at(const std::vector<unsigned char>& b, std::size_t at, std::size_t end) {
  Box box;
  if (at + 8 > end) return box;
  std::uint64_t size = be(b, at, 4);
  std::size_t header = 8;
  // A size of 1 means that the real size follows in 8 bytes, which makes the header 16 bytes long;
  // a size of 0 means that the box runs to the end.
  if (size == 1) {
    if (at + 16 > end) return box;
    size = be(b, at + 8, 8);
    header = 16;
  } else if (size == 0) {
    size = end - at;
  }
  // Compared with end - at, since at + size could wrap for a huge 64-bit size. Refusing a box
  // shorter than its header also makes a walk from box to box move forward at each step.
  if (size < header || size > end - at) return box;
  box.type = std::string_view(reinterpret_cast<const char*>(b.data() + at + 4), 4);
  box.body = at + header;
  box.end = at + static_cast<std::size_t>(size);
  return box;
}

bool readable_brand(std::string_view brand) {
  static constexpr std::string_view brands[] = {"heic", "heix", "hevc", "hevx", "heim", "heis",
                                                "hevm", "hevs", "mif1", "msf1", "avif", "avis"};
  return std::find(std::begin(brands), std::end(brands), brand) != std::end(brands);
}

struct ContextFree {
  void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleFree {
  void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageFree {
  void operator()(heif_image* i) const { heif_image_release(i); }
};
using Context = std::unique_ptr<heif_context, ContextFree>;
using Handle = std::unique_ptr<heif_image_handle, HandleFree>;

// The parsed boxes of a file that passed the walk, and its primary image.
struct Parsed {
  // Members are destroyed in reverse order, so the handle is released before its context.
  Context context;
  Handle primary;
};

// The context reads bytes in place, so they must outlive the result. A failed walk, which counts
// as −1, and a count above max_heif_items are both refused before libheif sees the file.
std::optional<Parsed> parse(const std::vector<unsigned char>& bytes) {
  const int items = heif_item_count(bytes);
  if (items < 0 || items > max_heif_items) return std::nullopt;
  Parsed p;
  p.context.reset(heif_context_alloc());
  if (!p.context) return std::nullopt;
  // The size check proper is the decode bound, against the header's size.
  heif_context_set_maximum_image_size_limit(p.context.get(), 65535);
  if (heif_context_read_from_memory_without_copy(p.context.get(), bytes.data(), bytes.size(), nullptr).code !=
      heif_error_Ok)
    return std::nullopt;
  heif_image_handle* primary = nullptr;
  if (heif_context_get_primary_image_handle(p.context.get(), &primary).code != heif_error_Ok) return std::nullopt;
  p.primary.reset(primary);
  return p;
}

// Thumbnails looked at for one image: phones write one or two.
constexpr int max_thumbnails = 8;

// The callback gets the owning handle: it may move the handle out to keep the thumbnail, which is
// otherwise released at the end of its turn. A thumbnail that does not open is skipped.
template <typename Each>
void each_thumbnail(const heif_image_handle* image, Each each) {
  heif_item_id ids[max_thumbnails];
  const int n = heif_image_handle_get_list_of_thumbnail_IDs(image, ids, max_thumbnails);
  for (int i = 0; i < n; ++i) {
    heif_image_handle* thumb = nullptr;
    if (heif_image_handle_get_thumbnail(image, ids[i], &thumb).code != heif_error_Ok) continue;
    Handle owned(thumb);
    each(owned);
  }
}

}  // namespace

// Gives the item count the file declares, or −1 when the first box is not ftyp, no brand is known,
// a box does not fit, or no iinf is found in the first meta box.
int heif_item_count(const std::vector<unsigned char>& b) {
  const Box ftyp = box_at(b, 0, b.size());
  if (ftyp.type != "ftyp" || ftyp.end - ftyp.body < 8) return -1;
  bool brand = readable_brand({reinterpret_cast<const char*>(b.data() + ftyp.body), 4});
  // The major brand is followed by a 4-byte minor version, skipped here, and then by the
  // compatible brands; one known brand among them is enough.
  for (std::size_t at = ftyp.body + 8; at + 4 <= ftyp.end; at += 4)
    brand = brand || readable_brand({reinterpret_cast<const char*>(b.data() + at), 4});
  if (!brand) return -1;
  for (std::size_t at = ftyp.end; at < b.size();) {
    const Box top = box_at(b, at, b.size());
    if (top.type.empty()) return -1;
    if (top.type == "meta") {
      // A full box: version and flags come before the children.
      for (std::size_t in = top.body + 4; in < top.end;) {
        const Box child = box_at(b, in, top.end);
        if (child.type.empty()) return -1;
        if (child.type == "iinf") {
          if (child.end - child.body < 6) return -1;
          // Version 0 stores the count in 2 bytes, later versions in 4, after the 4 bytes of
          // version and flags. The cap of 2^30 keeps the result within int.
          const bool wide = b[child.body] != 0;
          if (wide && child.end - child.body < 8) return -1;
          return static_cast<int>(std::min<std::uint64_t>(be(b, child.body + 4, wide ? 4 : 2), 1u << 30));
        }
        in = child.end;
      }
      return -1;
    }
    at = top.end;
  }
  return -1;
}

std::optional<ImageHeader> heif_header(const std::vector<unsigned char>& bytes) {
  std::optional<Parsed> p = parse(bytes);
  if (!p) return std::nullopt;
  ImageHeader header;
  header.kind = ImageKind::Heif;
  header.width = heif_image_handle_get_width(p->primary.get());
  header.height = heif_image_handle_get_height(p->primary.get());
  header.channels = heif_image_handle_has_alpha_channel(p->primary.get()) ? 4 : 3;
  if (header.width <= 0 || header.height <= 0) return std::nullopt;
  // Keeps the thumbnail with the longest side; the preview size stays as it was when there is
  // none.
  each_thumbnail(p->primary.get(), [&](const Handle& thumb) {
    const int w = heif_image_handle_get_width(thumb.get()), h = heif_image_handle_get_height(thumb.get());
    if (std::max(w, h) > std::max(header.preview_width, header.preview_height)) {
      header.preview_width = w;
      header.preview_height = h;
    }
  });
  return header;
}

Glib::RefPtr<Gdk::Pixbuf> decode_heif(const std::vector<unsigned char>& bytes, int width, int height) {
  std::optional<Parsed> p = parse(bytes);
  if (!p || width <= 0 || height <= 0) return {};
  // The smallest embedded thumbnail that is still at least the size wanted
  // spares decoding the whole photo.
  Handle chosen;
  // With 300x200 wanted and thumbnails of 160x120, 320x240 and 640x480, the first is too small and
  // 320x240 is chosen.
  each_thumbnail(p->primary.get(), [&](Handle& thumb) {
    const int w = heif_image_handle_get_width(thumb.get()), h = heif_image_handle_get_height(thumb.get());
    if (w < width || h < height) return;
    // chosen is declared after p, so a handle moved into it is still released before the context.
    if (!chosen || w < heif_image_handle_get_width(chosen.get())) chosen = std::move(thumb);
  });
  const heif_image_handle* handle = chosen ? chosen.get() : p->primary.get();
  const bool alpha = heif_image_handle_has_alpha_channel(handle);
  heif_image* decoded = nullptr;
  if (heif_decode_image(handle, &decoded, heif_colorspace_RGB,
                        alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr)
          .code != heif_error_Ok)
    return {};
  const std::unique_ptr<heif_image, ImageFree> image(decoded);
  int stride = 0;
  const std::uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  const int w = heif_image_get_width(image.get(), heif_channel_interleaved);
  const int h = heif_image_get_height(image.get(), heif_channel_interleaved);
  if (!plane || w <= 0 || h <= 0) return {};
  auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, alpha, 8, w, h);
  // Rows are copied one by one, as libheif and the pixbuf may pad them differently.
  const std::size_t row = std::size_t(w) * (alpha ? 4 : 3);
  for (int y = 0; y < h; ++y)
    std::memcpy(pixbuf->get_pixels() + std::size_t(y) * pixbuf->get_rowstride(), plane + std::size_t(y) * stride, row);
  if (w == width && h == height) return pixbuf;
  return pixbuf->scale_simple(width, height, Gdk::INTERP_BILINEAR);
}

std::vector<unsigned char> heif_exif_block(const std::vector<unsigned char>& bytes) {
  std::optional<Parsed> p = parse(bytes);
  if (!p) return {};
  heif_item_id id = 0;
  if (heif_image_handle_get_list_of_metadata_block_IDs(p->primary.get(), "Exif", &id, 1) != 1) return {};
  const std::size_t size = heif_image_handle_get_metadata_size(p->primary.get(), id);
  // The size is held to the file's own length before a buffer is allocated for it, and 4 bytes are
  // needed for the offset read below.
  if (size < 4 || size > bytes.size()) return {};
  std::vector<unsigned char> block(size);
  if (heif_image_handle_get_metadata(p->primary.get(), id, block.data()).code != heif_error_Ok) return {};
  // The block starts with the offset of the TIFF header within it.
  const std::uint64_t offset = be(block, 0, 4);
  // The offset counts from after its own 4 bytes: with an offset of 6, 10 bytes are dropped and
  // the TIFF header comes first.
  if (offset > size - 4) return {};
  block.erase(block.begin(), block.begin() + 4 + static_cast<std::ptrdiff_t>(offset));
  return block;
}

// The static's initialiser runs once, even when several threads arrive together, so later calls do
// nothing.
void init_image_decoders() {
  static const bool done = [] {
    heif_init(nullptr);
    return true;
  }();
  (void)done;
}
