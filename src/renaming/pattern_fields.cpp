/*
 * Reads a naming pattern and works out the text its fields stand for. parse_pattern cuts the
 * pattern into text and fields, in order and without gaps, and marks where the number goes; what
 * field_named refuses stays plain text. field_value then makes one piece's text for one photo:
 * uncased_value picks and formats the fact, and cased changes the letters last. Text pieces hold
 * positions only, so they mean something just beside the pattern they came from.
 */
#include "renaming/pattern_fields.h"

#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "metadata/capture_time.h"
#include "names/name_parts.h"
#include "renaming/naming_rule.h"

namespace {

// Takes what stands between the braces. On false the piece may be half filled, with a width
// already set; parse_pattern drops it then.
bool field_named(const std::string& body, PatternPiece& piece) {
  static const std::pair<const char*, Field> names[] = {
      {"date", Field::Date},       {"time", Field::Time},       {"subsec", Field::Subsec},
      {"camera", Field::Camera},   {"make", Field::Make},       {"name", Field::Name},
      {"folder", Field::Folder},   {"orig", Field::Orig},       {"camnum", Field::Camnum},
      {"lens", Field::Lens},       {"focal", Field::Focal},     {"iso", Field::Iso},
      {"aperture", Field::Aperture}, {"shutter", Field::Shutter}, {"serial", Field::Serial},
      {"model", Field::Model}};
  const std::size_t colon = body.find(':');
  const std::string name_part = body.substr(0, colon), modifier = colon == std::string::npos ? "" : body.substr(colon + 1);
  for (const auto& [name, field] : names) {
    if (name_part != name) continue;
    if (colon == std::string::npos) {
      piece.field = field;
      return true;
    }
    // {camnum:6}: that many digits.
    if (field == Field::Camnum) {
      // At most two digits reach atoi, so it cannot overflow. "6" and "06" both give 6, while "0",
      // "13" and "006" are refused and the braces stay as text.
      if (modifier.empty() || modifier.size() > 2 || modifier.find_first_not_of("0123456789") != std::string::npos)
        return false;
      piece.width = std::atoi(modifier.c_str());
      if (piece.width < 1 || piece.width > 12) return false;
      piece.field = field;
      return true;
    }
    // Letter case on the fields of text; a date has its own formats, below.
    if (field == Field::Date || field == Field::Time) break;
    if (modifier == "lower" || modifier == "upper") {
      piece.field = field;
      piece.letter_case = modifier == "lower" ? FieldCase::Lower : FieldCase::Upper;
      return true;
    }
    return false;
  }
  // The format is everything after the first colon, so "date:%H-%M" gives "%H-%M". An empty one,
  // as in "{date:}", is refused by the size check.
  if (body.rfind("date:", 0) == 0 && body.size() > 5 && allowed_date_format(body.substr(5))) {
    piece.field = Field::DateFormat;
    piece.format = body.substr(5);
    return true;
  }
  return false;
}

// The fields of tm are filled by hand, with no call to mktime that could shift them by the local
// time zone. strftime takes the weekday and the day of the year as given, so both are worked out
// here for %a, %A and %j.
std::string formatted(const std::string& format, const CivilTime& t, long long key) {
  struct tm tm {};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  const long long day = capture_day(key);
  // Adding 7 keeps days before 1970 in range: day 0 gives 4, Thursday, and day -1 gives (-1 + 7 +
  // 4) % 7 = 3, Wednesday.
  tm.tm_wday = static_cast<int>(((day % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
  tm.tm_yday = static_cast<int>(day - capture_day(capture_key({t.year, 1, 1, 0, 0, 0, 0})));
  char out[512];
  // strftime returns 0 when the text does not fit, which makes an empty string here.
  const std::size_t n = std::strftime(out, sizeof out, format.c_str(), &tm);
  return std::string(out, n);
}

}  // namespace

// Decides what may reach strftime, where an unknown conversion is undefined. A '%' at the very end
// is refused, and stepping over the letter makes "%%" count as one pair.
bool allowed_date_format(const std::string& format) {
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    if (++i == format.size() || !std::strchr("YymdHMSjbBaA%", format[i])) return false;
  }
  return format.size() <= 64;
}

// In "{x{date}" the first '{' is tried with the body "x{date" and refused; the search moves one
// character on and finds {date}, leaving "{x" as text. A '{' with no '}' after it ends the search,
// and the rest is text.
ParsedPattern parse_pattern(const std::string& pattern) {
  ParsedPattern parsed;
  std::size_t text_from = 0, at = 0;
  const auto flush_text = [&](std::size_t to) {
    if (to > text_from) parsed.pieces.push_back({Field::Text, text_from, to, {}});
  };
  while ((at = pattern.find('{', at)) != std::string::npos) {
    const std::size_t close = pattern.find('}', at + 1);
    if (close == std::string::npos) break;
    PatternPiece piece;
    if (!field_named(pattern.substr(at + 1, close - at - 1), piece)) {
      ++at;  // a '{' of plain text; a field may still start after it
      continue;
    }
    flush_text(at);
    piece.begin = at;
    piece.end = close + 1;
    parsed.pieces.push_back(piece);
    parsed.has_fields = true;
    text_from = at = close + 1;
  }
  flush_text(pattern.size());
  // A '#' counts only in plain text, but the span may still run across a field: "##{date}#" gives
  // first 0 and width 9.
  std::size_t first = std::string::npos, last = 0;
  for (const PatternPiece& piece : parsed.pieces) {
    if (piece.field != Field::Text) continue;
    for (std::size_t i = piece.begin; i < piece.end; ++i)
      if (pattern[i] == '#') {
        if (first == std::string::npos) first = i;
        last = i;
      }
  }
  if (first != std::string::npos) {
    parsed.span_first = first;
    parsed.span_width = last - first + 1;
  }
  return parsed;
}

// The digits that end the stem: "IMG_0042.JPG" gives "0042", and a stem ending in a letter gives
// an empty view. The view looks into name and must not outlive it.
std::string_view camera_number_view(std::string_view name) {
  std::string_view stem = name.substr(0, extension_start(name));
  std::size_t from = stem.size();
  while (from > 0 && std::isdigit(static_cast<unsigned char>(stem[from - 1]))) --from;
  return stem.substr(from);
}

// Width 0 keeps the digits as they are. Otherwise the last ones win, since they change from shot
// to shot: "1234567" at width 4 gives "4567", and "42" at width 6 gives "000042". No digits stay
// empty and are not filled with zeros.
void append_camera_number(std::string& out, std::string_view digits, int width) {
  const auto w = static_cast<std::size_t>(width);
  if (w == 0 || digits.empty()) {
    out.append(digits);
  } else if (digits.size() >= w) {
    out.append(digits.substr(digits.size() - w));
  } else {
    out.append(w - digits.size(), '0');
    out.append(digits);
  }
}

// Callers dereference the result within cases that list these same fields; a new shot field has to
// be added here and there together.
std::optional<ShotSetting> shot_setting_of(Field field) {
  switch (field) {
    case Field::Lens: return ShotSetting::Lens;
    case Field::Focal: return ShotSetting::Focal;
    case Field::Iso: return ShotSetting::Iso;
    case Field::Aperture: return ShotSetting::Aperture;
    case Field::Shutter: return ShotSetting::Shutter;
    default: return std::nullopt;
  }
}

namespace {

std::string cased(std::string value, FieldCase letter_case) {
  if (letter_case == FieldCase::AsIs || value.empty()) return value;
  const bool lower = letter_case == FieldCase::Lower;
  // ASCII, and names that are not UTF-8, have their ASCII letters changed alone.
  const bool ascii = std::all_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  // The GLib calls below need valid UTF-8, hence the check. The g_ascii functions ignore the
  // locale and leave bytes above 0x7F alone.
  if (ascii || !g_utf8_validate(value.data(), static_cast<gssize>(value.size()), nullptr)) {
    for (char& c : value) c = lower ? g_ascii_tolower(c) : g_ascii_toupper(c);
    return value;
  }
  // The changed text may differ in length, as "ß" becomes "SS" in upper case, so GLib returns a
  // new string that is freed here.
  gchar* changed = lower ? g_utf8_strdown(value.data(), static_cast<gssize>(value.size()))
                         : g_utf8_strup(value.data(), static_cast<gssize>(value.size()));
  std::string out = changed ? changed : value;
  g_free(changed);
  return out;
}

std::string uncased_value(const PatternPiece& piece, const PhotoFacts& facts, const std::string& current_name,
                          const std::string& folder_name);

}  // namespace

std::string field_value(const PatternPiece& piece, const PhotoFacts& facts,
                        const std::string& current_name, const std::string& folder_name) {
  return cased(uncased_value(piece, facts, current_name, folder_name), piece.letter_case);
}

namespace {

// Gives the value in its own letter case and without an extension; uncased_name in the naming rule
// adds the current one.
std::string uncased_value(const PatternPiece& piece, const PhotoFacts& facts, const std::string& current_name,
                          const std::string& folder_name) {
  // Only the dates read the calendar: a fifth of a keystroke's fields otherwise.
  const auto t = [&] { return civil_from_key(facts.capture_key); };
  const std::string& camera_name = facts.camera_name.empty() ? current_name : facts.camera_name;
  switch (piece.field) {
    case Field::Text:
      // Plain text is copied from the pattern by NamingRule::expanded, so it has no value here.
      return {};
    case Field::Date: {
      const CivilTime c = t();
      char text[32];
      std::snprintf(text, sizeof text, "%04d-%02d-%02d", c.year, c.month, c.day);
      return text;
    }
    case Field::Time: {
      const CivilTime c = t();
      char text[16];
      // Hyphens and not colons, which Windows refuses in file names: five past one and nine
      // seconds is "13-05-09".
      std::snprintf(text, sizeof text, "%02d-%02d-%02d", c.hour, c.minute, c.second);
      return text;
    }
    case Field::DateFormat:
      // The format's own characters, a '/' among them, pass allowed_date_format, so the finished
      // text goes through safe_field_text.
      return safe_field_text(formatted(piece.format, t(), facts.capture_key));
    case Field::Subsec:
      return field_text(facts.subsec);
    case Field::Camera:
      return field_text(facts.camera);
    case Field::Make:
      return field_text(facts.make);
    case Field::Model:
      return field_text(model_without_make(facts.camera, facts.make));
    case Field::Serial:
      return field_text(facts.serial);
    case Field::Lens:
    case Field::Focal:
    case Field::Iso:
    case Field::Aperture:
    case Field::Shutter:
      return field_text(shot_setting(facts.shot_settings, *shot_setting_of(piece.field)));
    // The name the camera gave, as {name} is kept: a name already.
    case Field::Orig:
      return stem_of(camera_name);
    case Field::Camnum: {
      std::string digits;
      append_camera_number(digits, camera_number_view(camera_name), piece.width);
      return digits;
    }
    // Names already are names: kept as they are, blanks and all.
    case Field::Name:
      return stem_of(current_name);
    case Field::Folder:
      return folder_name;
  }
  return {};
}

}  // namespace

