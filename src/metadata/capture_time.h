#pragma once

#include <ctime>
#include <optional>
#include <string>

// A wall-clock moment as a camera writes it: no time zone, as in EXIF.
struct CivilTime {
  int year = 1970, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
  int millisecond = 0;
};

// "YYYY:MM:DD HH:MM:SS" (any one separator between the fields); none for
// zeros, blanks, impossible dates and anything else that is no date.
std::optional<CivilTime> parse_exif_time(const std::string& text);

// The sub-second digits of an EXIF SubSecTime value, blanks dropped; empty
// unless it is all digits.
std::string subsec_digits(const std::string& text);

// A file's modification time on the local wall clock, the scale of EXIF.
CivilTime local_civil_time(const struct timespec& t);

// Milliseconds on one wall-clock scale, so that EXIF dates and file times
// sort as one capture order; and back.
long long capture_key(const CivilTime& t);
CivilTime civil_from_key(long long key);

// Days on the same scale: photos of one calendar day share it.
long long capture_day(long long key);
