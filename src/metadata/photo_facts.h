#pragma once

#include <ctime>
#include <string>

#include "metadata/exif_reader.h"

// What the sort and the pattern's fields know of one photo.
struct PhotoFacts {
  long long capture_key = 0;  // capture_key() of the capture date
  std::string date_text;      // the date as written, or "File Date"
  std::string subsec;         // sub-second digits of that date, if any
  std::string camera, make;   // trimmed
};

// The capture date is DateTimeOriginal, else DateTimeDigitized, else the
// file's modification time; a date that does not parse counts as absent.
PhotoFacts photo_facts(const ExifFacts& exif, const struct timespec& mtime);
