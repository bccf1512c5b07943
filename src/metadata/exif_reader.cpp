/*
 * Reads camera facts out of an image, or a bare EXIF block, through Exiv2. Both entry points end
 * in read_tags, which fetches the fixed tags by key and then walks the tags once for those that
 * depend on the maker. A raw maker note goes on to apple_content_identifier, which checks its
 * bounds by hand. A std::exception from Exiv2 ends in default facts, not half-filled ones. The
 * library's process-wide settings are made separately, by init_metadata_library.
 */
#include "metadata/exif_reader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <exception>

#include <exiv2/exiv2.hpp>

namespace {

std::string value_of(Exiv2::ExifData& exif, const char* key) {
  auto it = exif.findKey(Exiv2::ExifKey(key));
  return it == exif.end() ? std::string() : it->toString();
}

// The bytes 0x01 0x2C give 1 * 256 + 44 = 300. With n above 4 the first bytes would be shifted
// out, and the caller must know that n bytes are there.
std::uint32_t big_endian(const unsigned char* p, int n) {
  std::uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

std::string apple_content_identifier(const unsigned char* note, std::size_t size) {
  // "Apple iOS\0", a version, "MM", then one big-endian directory whose
  // offsets count from the note's start.
  static constexpr unsigned char head[] = {'A', 'p', 'p', 'l', 'e', ' ', 'i', 'O', 'S', 0};
  // The size test comes first: it covers the memcmp and the reads up to byte 15, where the entry
  // count ends.
  if (size < 16 || std::memcmp(note, head, sizeof head) != 0 || note[12] != 'M' || note[13] != 'M') return {};
  const std::uint32_t entries = big_endian(note + 14, 2);
  for (std::uint32_t i = 0; i < entries; ++i) {
    // Entries are 12 bytes each and start at byte 16, so entry 2 is at 40. The count comes from
    // the note itself and may promise more entries than the buffer holds.
    const std::size_t at = 16 + std::size_t{i} * 12;
    if (at + 12 > size) break;
    if (big_endian(note + at, 2) != 0x0011 || big_endian(note + at + 2, 2) != 2) continue;
    const std::uint32_t count = big_endian(note + at + 4, 4);
    // A value of up to four bytes sits in the entry itself; a longer one is at the offset written
    // there.
    const std::size_t from = count <= 4 ? at + 8 : big_endian(note + at + 8, 4);
    // Testing from > size first keeps size - from from wrapping round. A count of 37 at offset 200
    // needs a note of at least 237 bytes.
    if (count == 0 || count > 256 || from > size || count > size - from) return {};
    std::string id(reinterpret_cast<const char*>(note + from), count);
    id.resize(std::strlen(id.c_str()));  // to its terminating NUL
    return id;
  }
  return {};
}

namespace {

void read_tags(Exiv2::ExifData& exif, ExifFacts& facts) {
  facts.date_original = value_of(exif, "Exif.Photo.DateTimeOriginal");
  facts.subsec_original = value_of(exif, "Exif.Photo.SubSecTimeOriginal");
  facts.date_digitized = value_of(exif, "Exif.Photo.DateTimeDigitized");
  facts.subsec_digitized = value_of(exif, "Exif.Photo.SubSecTimeDigitized");
  facts.make = value_of(exif, "Exif.Image.Make");
  facts.model = value_of(exif, "Exif.Image.Model");
  facts.lens = value_of(exif, "Exif.Photo.LensModel");
  facts.focal_length = value_of(exif, "Exif.Photo.FocalLength");
  facts.iso = value_of(exif, "Exif.Photo.ISOSpeedRatings");
  facts.f_number = value_of(exif, "Exif.Photo.FNumber");
  facts.exposure_time = value_of(exif, "Exif.Photo.ExposureTime");
  // The serial is BodySerialNumber where the camera writes it, else the
  // one its maker's notes keep (Canon, Nikon, Fujifilm, Olympus...), which
  // Exiv2 names by the same tag name in each maker's group.
  std::string maker_serial;
  // Where tags repeat, the first non-empty maker's serial is kept, while the other fields take the
  // last match.
  for (const auto& datum : exif) {
    const std::string tag = datum.tagName();
    if (tag == "BodySerialNumber" && datum.groupName() == "Photo")
      facts.serial = datum.toString();
    else if (maker_serial.empty() && (tag == "SerialNumber" || tag == "CameraSerialNumber" || tag == "InternalSerialNumber"))
      maker_serial = datum.toString();
    else if (tag == "OffsetTimeOriginal")
      facts.offset_time = datum.toString();
    else if (tag == "MakerNote" && datum.groupName() == "Photo" && datum.size() > 0) {
      std::vector<unsigned char> note(datum.size());
      datum.copy(note.data(), Exiv2::bigEndian);
      facts.content_identifier = apple_content_identifier(note.data(), note.size());
    } else if (datum.groupName() == "Apple" && datum.tag() == 0x0011)  // as Exiv2 0.28 reads Apple's notes
      facts.content_identifier = datum.toString();
  }
  // Decided only after the walk, since the maker's serial may come before or after the body's.
  if (facts.serial.empty()) facts.serial = maker_serial;
  // An absent tag gives atoi an empty text and so 0; a value out of range, such as 9, becomes 0
  // too.
  const int orientation = std::atoi(value_of(exif, "Exif.Image.Orientation").c_str());
  facts.orientation = orientation >= 1 && orientation <= 8 ? orientation : 0;
}

}  // namespace

ExifFacts read_exif_facts(const unsigned char* data, std::size_t size) {
  ExifFacts facts;
  try {
    auto image = Exiv2::ImageFactory::open(data, size);
    if (!image.get()) return facts;
    image->readMetadata();
    facts.pixel_width = image->pixelWidth();
    facts.pixel_height = image->pixelHeight();
    Exiv2::ExifData& exif = image->exifData();
    // The pixel size is already set, so an image without EXIF still reports it.
    if (!exif.empty()) read_tags(exif, facts);
  } catch (const std::exception&) {
    return {};
  }
  return facts;
}

ExifFacts read_exif_block_facts(const unsigned char* data, std::size_t size) {
  ExifFacts facts;
  // The decoder takes a 32-bit size; the cast below would cut a larger one short.
  if (size > UINT32_MAX) return facts;
  try {
    Exiv2::ExifData exif;
    Exiv2::ExifParser::decode(exif, data, static_cast<std::uint32_t>(size));
    read_tags(exif, facts);
  } catch (const std::exception&) {
    return {};
  }
  return facts;
}

void init_metadata_library() {
  // A plain flag without a lock, which is enough only while the calls come from one thread.
  static bool done = false;
  if (done) return;
  done = true;
  // The loader reports nothing about a file, so Exiv2 must not either.
  Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
  Exiv2::XmpParser::initialize();
#if defined(EXV_ENABLE_BMFF) && !EXIV2_TEST_VERSION(0, 28, 0)
  // HEIF and CR3 keep their EXIF in ISO boxes, which 0.27 reads only when asked.
  Exiv2::enableBMFF(true);
#endif
}
