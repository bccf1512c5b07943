#include "decode/raw_preview.h"

#include "decode/image_formats.h"

#include <algorithm>
#include <cstdlib>
#include <exception>

#include <exiv2/exiv2.hpp>

std::optional<RawPreview> raw_preview(const std::vector<unsigned char>& raw, int box) {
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
      found.orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
      return found;
    }
  } catch (const std::exception&) {
  }
  return std::nullopt;
}
