/*
 * Builds small image files in formats that gdk-pixbuf alone does not cover, from an ImageSpec and,
 * for raw files, byte by byte. Pixels come from pixels_of. HEIF gets its EXIF as a block from
 * exif_block before the file is written, while WebP and TIFF are written first and tagged in place
 * by add_exif. DNG is laid out by TiffWriter, which appends data before the directories that point
 * at it, and X3F by appending its sections in file order. The writers set the modification time
 * last, as an earlier value would be lost to the next write.
 */
#include "support/format_fixtures.h"

#include <libheif/heif.h>
#include <webp/encode.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include <exiv2/exiv2.hpp>

#include "support/temp_dir.h"
#include "support/video_fixtures.h"

namespace {

// Copies just the tags that the spec sets, so an empty spec leaves exif empty. The cast picks
// Exiv2's unsigned short assignment, the type that EXIF gives the orientation.
void fill_exif(Exiv2::ExifData& exif, const ImageSpec& image) {
  if (image.exif_original) exif["Exif.Photo.DateTimeOriginal"] = *image.exif_original;
  if (image.exif_date) exif["Exif.Photo.DateTimeDigitized"] = *image.exif_date;
  if (image.subsec_original) exif["Exif.Photo.SubSecTimeOriginal"] = *image.subsec_original;
  if (image.camera) exif["Exif.Image.Model"] = *image.camera;
  if (image.make) exif["Exif.Image.Make"] = *image.make;
  if (image.orientation) exif["Exif.Image.Orientation"] = static_cast<uint16_t>(*image.orientation);
  if (image.content_id) exif["Exif.Photo.MakerNote"] = apple_maker_note(*image.content_id);
}

// Turns libheif's returned error struct into an exception, with the failing step named in front of
// libheif's own message.
void check(heif_error e, const char* what) {
  if (e.code != heif_error_Ok) throw std::runtime_error(std::string(what) + ": " + e.message);
}

// Gives the picture at exactly the asked size: the test pattern when the spec has no pixels, else
// those pixels, scaled if their size differs. An exact match returns the spec's own pixbuf, not a
// copy, so callers must only read it. They also count three bytes per pixel, so the spec's pixels
// must have no alpha channel.
Glib::RefPtr<Gdk::Pixbuf> pixels_of(const ImageSpec& image, int width, int height) {
  if (!image.pixels) return test_pattern(width, height, false);
  if (image.pixels->get_width() == width && image.pixels->get_height() == height) return image.pixels;
  return image.pixels->scale_simple(width, height, Gdk::INTERP_BILINEAR);
}

// A little-endian TIFF written front to back: data first, directories after.
struct TiffWriter {
  // The eight-byte header. Its last four bytes are the offset of the first directory, zero until
  // set_first fills them in.
  std::vector<unsigned char> out{'I', 'I', 42, 0, 0, 0, 0, 0};
  struct Entry {
    std::uint16_t tag, type;
    std::uint32_t count;
    std::vector<unsigned char> data;
  };
  // The low n bytes of v, lowest first: le(0x0102, 2) gives 02 01.
  static std::vector<unsigned char> le(std::uint32_t v, int n) {
    std::vector<unsigned char> b;
    for (int i = 0; i < n; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
    return b;
  }
  static Entry shorts(std::uint16_t tag, std::uint32_t v) { return {tag, 3, 1, le(v, 2)}; }
  static Entry longs(std::uint16_t tag, std::uint32_t v) { return {tag, 4, 1, le(v, 4)}; }
  // The count includes the closing NUL, as TIFF asks: "abc" is stored with a count of 4.
  static Entry ascii(std::uint16_t tag, const std::string& text) {
    std::vector<unsigned char> b(text.begin(), text.end());
    b.push_back(0);
    return {tag, 2, static_cast<std::uint32_t>(b.size()), b};
  }
  // Appends data and returns its offset, which is what directory entries store. TIFF wants even
  // offsets, so an odd end gets a padding byte first: five bytes added at 8 end at 13, and the
  // next block starts at 14.
  std::uint32_t add(const std::vector<unsigned char>& data) {
    if (out.size() % 2) out.push_back(0);
    const auto at = static_cast<std::uint32_t>(out.size());
    out.insert(out.end(), data.begin(), data.end());
    return at;
  }
  // Appends one directory and returns its offset. Entries may come in any order, since TIFF needs
  // them ascending by tag and they are sorted here. Values too long for an entry's four-byte field
  // go out ahead of the directory and are replaced by their offset; this must finish before the
  // directory starts, because its entries have to be contiguous.
  std::uint32_t add_ifd(std::vector<Entry> entries) {
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
    for (Entry& e : entries)
      if (e.data.size() > 4) {
        const std::uint32_t at = add(e.data);
        e.data = le(at, 4);
      }
    if (out.size() % 2) out.push_back(0);
    const auto at = static_cast<std::uint32_t>(out.size());
    auto put = [&](const std::vector<unsigned char>& b) { out.insert(out.end(), b.begin(), b.end()); };
    put(le(static_cast<std::uint32_t>(entries.size()), 2));
    for (Entry& e : entries) {
      // Short values sit at the start of the field with zeros after them, so a two-byte 7 becomes
      // 07 00 00 00.
      e.data.resize(4, 0);
      put(le(e.tag, 2));
      put(le(e.type, 2));
      put(le(e.count, 4));
      put(e.data);
    }
    // A next-directory offset of zero ends the chain; further directories are reached only through
    // entries that hold their offsets.
    put(le(0, 4));
    return at;
  }
  void set_first(std::uint32_t ifd) {
    const auto b = le(ifd, 4);
    std::copy(b.begin(), b.end(), out.begin() + 4);
  }
};

}  // namespace

std::vector<unsigned char> exif_block(const ImageSpec& image) {
  Exiv2::ExifData exif;
  fill_exif(exif, image);
  Exiv2::Blob blob;
  Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
  return {blob.begin(), blob.end()};
}

// Encodes the picture, then attaches the optional thumbnail and EXIF to its handle, and only then
// writes the file, since the context holds everything until that point.
void write_heif(const std::string& path, const ImageSpec& image, bool avif, int thumbnail) {
  heif_context* context = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  check(heif_context_get_encoder_for_format(context, avif ? heif_compression_AV1 : heif_compression_HEVC, &encoder),
        "encoder");
  heif_encoder_set_lossy_quality(encoder, 80);
  heif_image* picture = nullptr;
  check(heif_image_create(image.width, image.height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &picture),
        "image");
  check(heif_image_add_plane(picture, heif_channel_interleaved, image.width, image.height, 8), "plane");
  int stride = 0;
  std::uint8_t* plane = heif_image_get_plane(picture, heif_channel_interleaved, &stride);
  const auto pixels = pixels_of(image, image.width, image.height);
  // Copied row by row because the two buffers may pad their rows differently: 50 pixels take 150
  // bytes, but a row may occupy 152.
  for (int y = 0; y < image.height; ++y)
    std::memcpy(plane + y * stride, pixels->get_pixels() + y * pixels->get_rowstride(), std::size_t(image.width) * 3);
  heif_image_handle* handle = nullptr;
  check(heif_context_encode_image(context, picture, encoder, nullptr, &handle), "encode");
  if (thumbnail > 0) check(heif_context_encode_thumbnail(context, picture, handle, encoder, nullptr, thumbnail, nullptr),
                           "thumbnail");
  const std::vector<unsigned char> exif = exif_block(image);
  // Eight bytes are no more than a TIFF header, so a block of that size or less holds no tags and
  // is not attached.
  if (exif.size() > 8) check(heif_context_add_exif_metadata(context, handle, exif.data(), int(exif.size())), "exif");
  check(heif_context_write_to_file(context, path.c_str()), "write");
  heif_image_handle_release(handle);
  heif_image_release(picture);
  heif_encoder_release(encoder);
  heif_context_free(context);
  if (image.mtime) set_mtime(path, *image.mtime);
}

void write_webp(const std::string& path, const ImageSpec& image) {
  const auto pixels = pixels_of(image, image.width, image.height);
  std::uint8_t* encoded = nullptr;
  const std::size_t size =
      WebPEncodeRGB(pixels->get_pixels(), image.width, image.height, pixels->get_rowstride(), 85, &encoded);
  // libwebp reports failure by a size of zero, not by an error code.
  if (size == 0) throw std::runtime_error("WebP encode failed");
  write_bytes(path, std::vector<unsigned char>(encoded, encoded + size));
  WebPFree(encoded);
  add_exif(path, image);
  if (image.mtime) set_mtime(path, *image.mtime);
}

// gdk-pixbuf writes the plain TIFF first, as add_exif needs an existing file to open and rewrite.
void write_tiff(const std::string& path, const ImageSpec& image) {
  pixels_of(image, image.width, image.height)->save(path, "tiff");
  // Exiv2 finds gdk-pixbuf's strips odd; what it writes is sound.
  Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
  add_exif(path, image);
  if (image.mtime) set_mtime(path, *image.mtime);
}

// Lays the file out from the inside outwards: image data, the EXIF directory, the sub-directories,
// then the first directory, because each directory holds offsets of things that must already have
// been placed.
std::vector<unsigned char> dng_bytes(const ImageSpec& image, const DngSpec& dng) {
  gchar* jpeg = nullptr;
  gsize jpeg_size = 0;
  const auto picture = pixels_of(image, dng.preview_width, dng.preview_height);
  picture->save_to_buffer(jpeg, jpeg_size, "jpeg");
  std::vector<unsigned char> preview(jpeg, jpeg + jpeg_size);
  g_free(jpeg);
  // The uncompressed preview replaces the JPEG with rows packed without padding: 160 x 120 pixels
  // give 57600 bytes.
  if (dng.rgb_preview) {
    preview.clear();
    for (int y = 0; y < picture->get_height(); ++y) {
      const guint8* row = picture->get_pixels() + y * picture->get_rowstride();
      preview.insert(preview.end(), row, row + picture->get_width() * 3);
    }
  }
  using W = TiffWriter;
  W w;
  const std::uint32_t preview_at = w.add(preview);
  const std::uint32_t sensor_at = w.add(std::vector<unsigned char>(dng.sensor_bytes, 0x40));
  std::vector<W::Entry> exif_entries;
  if (image.exif_original) exif_entries.push_back(W::ascii(0x9003, *image.exif_original));
  if (image.exif_date) exif_entries.push_back(W::ascii(0x9004, *image.exif_date));
  // Zero can stand for no EXIF directory, as offset 0 is the file header and no directory can
  // begin there.
  const std::uint32_t exif_at = exif_entries.empty() ? 0 : w.add_ifd(exif_entries);
  const std::uint32_t sensor_ifd = w.add_ifd({W::longs(254, 0), W::longs(256, std::uint32_t(image.width)),
                                              W::longs(257, std::uint32_t(image.height)), W::shorts(258, 16),
                                              W::shorts(259, 1), W::shorts(262, 32803), W::longs(273, sensor_at),
                                              W::shorts(277, 1), W::longs(278, std::uint32_t(image.height)),
                                              W::longs(279, std::uint32_t(dng.sensor_bytes))});
  std::vector<std::uint32_t> sub_ifds{sensor_ifd};
  if (dng.large_preview_width > 0) {
    const auto large = pixels_of(image, dng.large_preview_width, dng.large_preview_height);
    gchar* data = nullptr;
    gsize size = 0;
    large->save_to_buffer(data, size, "jpeg");
    // Cuts the tail off the JPEG: a share of 0.5 keeps 5000 of 10000 bytes. The directory below
    // records the shortened length, so it agrees with the file and only the JPEG stream itself
    // ends early.
    std::vector<unsigned char> bytes(data, data + static_cast<std::size_t>(static_cast<double>(size) * dng.large_preview_kept));
    g_free(data);
    const std::uint32_t at = w.add(bytes);
    sub_ifds.push_back(w.add_ifd({W::longs(254, 1), W::longs(256, std::uint32_t(dng.large_preview_width)),
                                  W::longs(257, std::uint32_t(dng.large_preview_height)), W::shorts(259, 7),
                                  W::shorts(262, 6), W::longs(273, at), {258, 3, 3, {8, 0, 8, 0, 8, 0}},
                                  W::shorts(277, 3), W::longs(278, std::uint32_t(dng.large_preview_height)),
                                  W::longs(279, std::uint32_t(bytes.size()))}));
  }
  // One offset is four bytes and stays inside the entry; with the large preview there are two,
  // eight bytes, and add_ifd moves them out of the directory.
  W::Entry sub_ifd_entry{330, 4, static_cast<std::uint32_t>(sub_ifds.size()), {}};
  for (std::uint32_t offset : sub_ifds)
    for (int b = 0; b < 4; ++b) sub_ifd_entry.data.push_back(static_cast<unsigned char>(offset >> (8 * b)));
  // Only the recorded offset moves, not the data. The preview is at 8, straight after the header,
  // so a shift of 1000 records 1008.
  const std::uint32_t shown_at = static_cast<std::uint32_t>(preview_at + dng.preview_offset_shift);
  std::vector<W::Entry> first = {W::longs(254, 1),
                                 W::longs(256, std::uint32_t(dng.preview_width)),
                                 W::longs(257, std::uint32_t(dng.preview_height)),
                                 W::shorts(259, dng.rgb_preview ? 1 : 7),
                                 W::shorts(262, dng.rgb_preview ? 2 : 6),
                                 W::longs(273, shown_at),
                                 {258, 3, 3, {8, 0, 8, 0, 8, 0}},
                                 W::shorts(277, 3),
                                 W::longs(278, std::uint32_t(dng.preview_height)),
                                 W::longs(279, std::uint32_t(preview.size())),
                                 sub_ifd_entry,
                                 {50706, 1, 4, {1, 4, 0, 0}}};
  // These can follow higher tags in the list because add_ifd sorts it.
  if (image.make) first.push_back(W::ascii(271, *image.make));
  if (image.camera) first.push_back(W::ascii(272, *image.camera));
  if (image.orientation) first.push_back(W::shorts(274, std::uint32_t(*image.orientation)));
  if (exif_at) first.push_back(W::longs(34665, exif_at));
  // The header can be completed only now that the first directory has an offset.
  w.set_first(w.add_ifd(first));
  return w.out;
}

void write_dng(const std::string& path, const ImageSpec& image, const DngSpec& dng) {
  write_bytes(path, dng_bytes(image, dng));
  if (image.mtime) set_mtime(path, *image.mtime);
}

// Writes a 40-byte header, the property section, a directory with one entry for that section, and
// last the directory's own offset.
std::vector<unsigned char> x3f_bytes(const std::vector<std::pair<std::string, std::string>>& properties) {
  std::vector<unsigned char> b;
  const auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
  };
  const auto tag = [&](const char* four) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(four[i]));
  };
  tag("FOVb");
  u32(0x00020000);             // version 2.0
  b.resize(b.size() + 16, 7);  // the camera's unique id
  u32(0);                      // mark bits
  u32(2640), u32(1760), u32(0);  // columns, rows, rotation
  // The property list: pairs of offsets into one array of UTF-16 characters.
  std::vector<std::uint16_t> chars;
  std::vector<std::uint32_t> offsets;
  // Offsets count characters, not bytes, and each text ends with a zero: "TIME" and "12" start at
  // 0 and 5 and fill 8 characters. Each byte of a text becomes one character, so texts should be
  // plain ASCII.
  for (const auto& [name, value] : properties)
    for (const std::string* text : {&name, &value}) {
      offsets.push_back(static_cast<std::uint32_t>(chars.size()));
      for (const char c : *text) chars.push_back(static_cast<unsigned char>(c));
      chars.push_back(0);
    }
  const auto section = static_cast<std::uint32_t>(b.size());
  tag("SECp");
  u32(0x00020000), u32(static_cast<std::uint32_t>(properties.size())), u32(0), u32(0);
  u32(static_cast<std::uint32_t>(chars.size()));
  for (const std::uint32_t offset : offsets) u32(offset);
  for (const std::uint16_t c : chars) b.push_back(c & 0xff), b.push_back(static_cast<unsigned char>(c >> 8));
  // Measured before the directory is appended, so that it covers the property section alone. For
  // "TIME" and "12" that is 24 bytes of section header, 8 of offsets and 16 of characters, 48 in
  // all.
  const auto section_size = static_cast<std::uint32_t>(b.size()) - section;
  const auto directory = static_cast<std::uint32_t>(b.size());
  tag("SECd");
  u32(0x00020000), u32(1);
  u32(section), u32(section_size);
  tag("PROP");
  // A reader finds the directory from the file's last four bytes, so nothing may be appended after
  // this.
  u32(directory);
  return b;
}
