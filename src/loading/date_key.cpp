/*
 * Turns the dates of an image, from its EXIF data or its file's modification time, into whole
 * numbers, and sets up Exiv2.
 */
#include "loading/date_key.h"

#include <chrono>
#include <exception>

#include <exiv2/exiv2.hpp>

std::optional<long long> date_key_from_text(const std::string& date_text) {
  std::string digits;
  for (char c : date_text)
    if (c >= '0' && c <= '9') digits += c;
  // "2021:05:04 10:20:30" gives 20210504102030, so for full dates in this layout numeric order is
  // date order.
  if (digits.empty()) return std::nullopt;
  try {
    return std::stoll(digits);
  } catch (const std::out_of_range&) {
    return std::nullopt;
  }
}

long long file_time_key(const struct timespec& mtime) {
  using namespace std::chrono;
  const auto since_unix = seconds(mtime.tv_sec) + nanoseconds(mtime.tv_nsec);
  const auto sys = system_clock::time_point(duration_cast<system_clock::duration>(since_unix));
  // from_sys moves the time to the file clock's own epoch, so the key compares with
  // std::filesystem times.
  return file_clock::from_sys(sys).time_since_epoch().count();
}

std::optional<std::string> exif_date_digitized(const unsigned char* data, std::size_t size) {
  try {
    auto image = Exiv2::ImageFactory::open(data, size);
    if (!image.get()) return std::nullopt;
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    auto it = exif.findKey(Exiv2::ExifKey("Exif.Photo.DateTimeDigitized"));
    if (it == exif.end()) return std::nullopt;
    return it->toString();
  } catch (const std::exception&) {
    // Exiv2's errors derive from std::exception, so unreadable data counts as having no date.
    return std::nullopt;
  }
}

void init_metadata_library() {
  static bool done = false;
  if (done) return;
  done = true;
  // The loader reports nothing about a file, so Exiv2 must not either.
  Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
  Exiv2::XmpParser::initialize();
}
