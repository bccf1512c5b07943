/*
 * Turns EXIF numbers into the short texts used in names, and keeps five such texts in one string.
 * The text functions parse with number_of and write with short_number, so a value that gives no
 * positive number ends as an empty text. Packing joins the parts in the order of ShotSetting, and
 * reading back counts separators, so the two orders must stay the same.
 */
#include "metadata/shot_settings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

// No part may contain this character, or the parts after it would be read one place off.
constexpr char separator = '\x1f';

// "235/10" or "23.5" as a number; none for zero, a zero divisor or no number.
std::optional<double> number_of(const std::string& text) {
  const char* s = text.c_str();
  char* end = nullptr;
  const double a = std::strtod(s, &end);
  if (end == s) return std::nullopt;
  double value = a;
  // For "235/10" the first strtod stops at the slash with 235, the second reads 10, and the value
  // is 23.5.
  if (*end == '/') {
    const char* b_text = end + 1;
    const double b = std::strtod(b_text, &end);
    if (end == b_text || b == 0) return std::nullopt;
    value = a / b;
  }
  // strtod also accepts "inf" and "nan", which are refused here.
  if (!std::isfinite(value) || value <= 0) return std::nullopt;
  return value;
}

// At most one decimal, none when it is zero: 23.5, 35, 2.8, 16.
std::string short_number(double value) {
  char out[32];
  // 23.46 becomes 23.5, and 34.97 becomes 35.0, written "35".
  const double tenths = std::round(value * 10) / 10;
  if (std::fabs(tenths - std::round(tenths)) < 1e-9)
    std::snprintf(out, sizeof out, "%.0f", tenths);
  else
    std::snprintf(out, sizeof out, "%.1f", tenths);
  return out;
}

}  // namespace

std::string pack_shot_settings(const std::string& lens, const std::string& focal, const std::string& iso,
                               const std::string& aperture, const std::string& shutter) {
  // Otherwise four separators are written, even around empty parts: ISO alone has two before it
  // and two after.
  if (lens.empty() && focal.empty() && iso.empty() && aperture.empty() && shutter.empty()) return {};
  std::string packed = lens;
  for (const std::string* part : {&focal, &iso, &aperture, &shutter}) (packed += separator) += *part;
  return packed;
}

std::string_view shot_setting_view(std::string_view packed, ShotSetting which) {
  std::size_t from = 0;
  for (int i = 0; i < static_cast<int>(which); ++i) {
    from = packed.find(separator, from);
    if (from == std::string_view::npos) return {};
    ++from;
  }
  // For the last part find gives npos, and substr then stops at the end of the string. The view
  // points into the caller's text, which must outlive it.
  return packed.substr(from, packed.find(separator, from) - from);
}

std::string shot_setting(const std::string& packed, ShotSetting which) {
  return std::string(shot_setting_view(packed, which));
}

std::string focal_text(const std::string& exif) {
  const auto mm = number_of(exif);
  return mm ? short_number(*mm) + "mm" : std::string();
}

std::string iso_text(const std::string& exif) {
  // Some cameras write two values ("400 0"): the first is the speed.
  const auto iso = number_of(exif.substr(0, exif.find(' ')));
  return iso ? "ISO" + short_number(*iso) : std::string();
}

std::string aperture_text(const std::string& exif) {
  const auto f = number_of(exif);
  return f ? "f" + short_number(*f) : std::string();
}

std::string shutter_text(const std::string& exif) {
  const auto seconds = number_of(exif);
  if (!seconds) return {};
  // A fraction is written as one over its denominator, with no '/': 1-250s.
  if (*seconds < 1) {
    // "10/601" gives 60.1 and so "1-60s"; 0.3 gives 3.33 and keeps its decimal, "1-3.3s".
    const double over = 1 / *seconds;
    return "1-" + (over >= 10 ? short_number(std::round(over)) : short_number(over)) + "s";
  }
  return short_number(*seconds) + "s";
}
