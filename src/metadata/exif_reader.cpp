#include "metadata/exif_reader.h"

#include <exception>

#include <exiv2/exiv2.hpp>

namespace {

std::string value_of(Exiv2::ExifData& exif, const char* key) {
  auto it = exif.findKey(Exiv2::ExifKey(key));
  return it == exif.end() ? std::string() : it->toString();
}

}  // namespace

ExifFacts read_exif_facts(const unsigned char* data, std::size_t size) {
  ExifFacts facts;
  try {
    auto image = Exiv2::ImageFactory::open(data, size);
    if (!image.get()) return facts;
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    if (exif.empty()) return facts;
    facts.date_original = value_of(exif, "Exif.Photo.DateTimeOriginal");
    facts.subsec_original = value_of(exif, "Exif.Photo.SubSecTimeOriginal");
    facts.date_digitized = value_of(exif, "Exif.Photo.DateTimeDigitized");
    facts.subsec_digitized = value_of(exif, "Exif.Photo.SubSecTimeDigitized");
    facts.make = value_of(exif, "Exif.Image.Make");
    facts.model = value_of(exif, "Exif.Image.Model");
  } catch (const std::exception&) {
    return {};
  }
  return facts;
}

void init_metadata_library() {
  static bool done = false;
  if (done) return;
  done = true;
  // The loader reports nothing about a file, so Exiv2 must not either.
  Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
  Exiv2::XmpParser::initialize();
}
