#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "metadata/capture_time.h"
#include "metadata/exif_reader.h"

// What the sort and the pattern's fields know of one photo.
struct PhotoFacts {
  long long capture_key = 0;  // capture_key() of the capture date
  std::string date_text;      // as the information line shows it: "4 Aug 2024 09:11", "… (file)"
  std::string subsec;         // sub-second digits of that date, if any
  std::string camera, make;   // trimmed
  std::string serial, zone;   // the body's serial and the time's zone, trimmed
  std::string shot_settings;  // lens, focal length, ISO, aperture, shutter: pack_shot_settings()
  std::string camera_name;    // the name the file had before any batch renamed it, if one did
};

// The capture date is DateTimeOriginal, else DateTimeDigitized, else the
// file's modification time; a date that does not parse counts as absent.
PhotoFacts photo_facts(const ExifFacts& exif, const struct timespec& mtime);

// The model without its maker's name repeated: "EOS R5" of Canon's "Canon
// EOS R5", "Z 6_2" of NIKON CORPORATION's "NIKON Z 6_2", "ILCE-7M4" as it is.
std::string model_without_make(const std::string& model, const std::string& make);
// The same read in place, blanks around it left for the caller.
std::string_view model_without_make_view(std::string_view model, std::string_view make);
// Whether the model begins with its maker's first word, as "Canon EOS R5" does.
bool model_says_make(const std::string& model, const std::string& make);

// A wall-clock time in the locale's form: "4 Aug 2024 09:11".
std::string shown_time(const CivilTime& t);
