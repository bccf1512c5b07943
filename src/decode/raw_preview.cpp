/*
 * Picks the embedded preview that stands for a RAW file, and draws a substitute picture for when
 * there is none. raw_preview lets Exiv2 list the previews, orders them by how well they suit box,
 * and returns the first whose header reads as JPEG or TIFF and which the caller's decodes accepts.
 * has_raw_signature and no_preview_picture work on their own, without shared state.
 */
#include "decode/raw_preview.h"

#include <cstring>
#include <string_view>

#include "decode/image_formats.h"

#include <algorithm>
#include <cstdlib>
#include <exception>

#include <exiv2/exiv2.hpp>

std::optional<RawPreview> raw_preview(const std::vector<unsigned char>& raw, int box,
                                      const std::function<bool(const RawPreview&)>& decodes) {
  try {
    auto image = Exiv2::ImageFactory::open(raw.data(), raw.size());
    if (!image.get()) return std::nullopt;
    image->readMetadata();
    int orientation = 1;
    Exiv2::ExifData& exif = image->exifData();
    if (auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation")); it != exif.end())
      orientation = std::atoi(it->toString().c_str());
    const Exiv2::PreviewManager previews(*image);
    Exiv2::PreviewPropertiesList all = previews.getPreviewProperties();
    // Cut before the type filter, so previews of other types count towards the limit; with the
    // list in ascending size, it is the largest that go.
    if (all.size() > static_cast<std::size_t>(max_raw_previews)) all.resize(max_raw_previews);
    all.erase(std::remove_if(all.begin(), all.end(),
                             [](const Exiv2::PreviewProperties& p) {
                               return p.mimeType_ != "image/jpeg" && p.mimeType_ != "image/tiff";
                             }),
              all.end());
    // The list comes smallest first: the first large enough, then the
    // larger ones, then the smaller ones from the largest down.
    const auto longer = [](const Exiv2::PreviewProperties& p) { return std::max(p.width_, p.height_); };
    const auto first_large = std::find_if(all.begin(), all.end(), [&](const auto& p) {
      return longer(p) >= static_cast<std::uint32_t>(std::max(box, 0));
    });
    std::vector<Exiv2::PreviewProperties> order(first_large, all.end());
    // The reversed part starts just before first_large. With longer sides 160, 1024 and 4000 and a
    // box of 512 the order is 1024, 4000, 160; if none is large enough, the whole list is taken
    // backwards.
    order.insert(order.end(), std::make_reverse_iterator(first_large), all.rend());
    for (const Exiv2::PreviewProperties& p : order) {
      const Exiv2::PreviewImage preview = previews.getPreviewImage(p);
      if (!preview.pData() || preview.size() == 0) continue;
      RawPreview found;
      found.bytes.assign(preview.pData(), preview.pData() + preview.size());
      // A JPEG in a TIFF's one strip decodes as the JPEG it is.
      if (std::vector<unsigned char> jpeg = tiff_jpeg_strip(found.bytes); !jpeg.empty()) found.bytes = std::move(jpeg);
      std::optional<ImageHeader> header = read_image_header(found.bytes);
      if (!header || (header->kind != ImageKind::Jpeg && header->kind != ImageKind::Tiff)) continue;
      found.header = *header;
      // atoi gives 0 for text that is no number; that and other values outside 1 to 8 count as
      // upright.
      found.orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
      // A preview cut short has a sound header: the next one may decode.
      if (decodes && !decodes(found)) continue;
      return found;
    }
  } catch (const std::exception&) {
  }
  // Reached when no candidate was accepted and also when a standard exception was thrown above, by
  // Exiv2 or by decodes.
  return std::nullopt;
}

bool has_raw_signature(const std::vector<unsigned char>& b) {
  const auto at = [&](std::size_t offset, std::string_view magic) {
    return b.size() >= offset + magic.size() && std::memcmp(b.data() + offset, magic.data(), magic.size()) == 0;
  };
  // The first two are the plain TIFF marks, so an ordinary TIFF passes as well.
  return at(0, std::string_view("II*\0", 4)) || at(0, std::string_view("MM\0*", 4)) || at(0, "IIRO") ||
         at(0, "IIRS") || at(0, "MMOR") || at(0, std::string_view("IIU\0", 4)) || at(0, std::string_view("\0MRM", 4)) ||
         at(0, "FOVb") || at(0, "FUJIFILM") || at(6, "HEAPCCDR") || at(4, "ftypcrx") || at(0x19, "ARECOYK");
}

Glib::RefPtr<Gdk::Pixbuf> no_preview_picture(int box) {
  const int w = std::max(16, box), h = std::max(12, box * 3 / 4);
  Glib::RefPtr<Gdk::Pixbuf> picture = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, w, h);
  picture->fill(0x8a8a8aff);
  const int stride = picture->get_rowstride(), line = std::max(1, w / 40);
  guint8* pixels = picture->get_pixels();
  // Both diagonals, a few pixels wide, darker than the frame.
  for (int x = 0; x < w; ++x) {
    // Runs from 0 at the left edge to h - 1 at the right; the product is taken as long long so
    // that a large box does not overflow an int.
    const int y = static_cast<int>(static_cast<long long>(x) * (h - 1) / std::max(1, w - 1));
    // A box of 200 gives a line of 5, so each diagonal is 11 rows thick.
    for (int d = -line; d <= line; ++d)
      for (const int row : {y + d, h - 1 - y + d}) {
        if (row < 0 || row >= h) continue;
        guint8* q = pixels + static_cast<std::ptrdiff_t>(row) * stride + x * 3;
        q[0] = q[1] = q[2] = 0x4a;
      }
  }
  return picture;
}
