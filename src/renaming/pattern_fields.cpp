/*
 * Splits a naming pattern into text and brace fields, and works out what a field stands for in one
 * photo. parse_pattern asks field_named whether a braced body is a field, then looks for the
 * number span in the text pieces alone. field_value later takes one such piece with the photo's
 * facts; camera, make, sub-second and formatted date values pass through safe_field_text, since a
 * '/' in them would split the file name.
 */
#include "renaming/pattern_fields.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "metadata/capture_time.h"
#include "renaming/naming_rule.h"

namespace {

bool field_named(const std::string& body, PatternPiece& piece) {
  static const std::pair<const char*, Field> names[] = {
      {"date", Field::Date},     {"time", Field::Time}, {"subsec", Field::Subsec},
      {"camera", Field::Camera}, {"make", Field::Make}, {"name", Field::Name},
      {"folder", Field::Folder}};
  for (const auto& [name, field] : names)
    if (body == name) {
      piece.field = field;
      return true;
    }
  // The size check keeps an empty format out: {date:}, like a refused format, stays plain text.
  if (body.rfind("date:", 0) == 0 && body.size() > 5 && allowed_date_format(body.substr(5))) {
    piece.field = Field::DateFormat;
    piece.format = body.substr(5);
    return true;
  }
  return false;
}

std::string formatted(const std::string& format, const CivilTime& t, long long key) {
  struct tm tm {};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  // strftime does not derive the weekday or the day of the year from the date, and %a, %A and %j
  // read them.
  const long long day = capture_day(key);
  // Adding 7 keeps days before 1970 from giving a negative index: day -1 gives (-1 + 7 + 4) % 7 =
  // 3, a Wednesday.
  tm.tm_wday = static_cast<int>(((day % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
  tm.tm_yday = static_cast<int>(day - capture_day(capture_key({t.year, 1, 1, 0, 0, 0, 0})));
  char out[512];
  // strftime returns 0 when the result does not fit; building the string from n then gives an
  // empty text.
  const std::size_t n = std::strftime(out, sizeof out, format.c_str(), &tm);
  return std::string(out, n);
}

}  // namespace

bool allowed_date_format(const std::string& format) {
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    // Stepping onto the conversion letter also consumes it, so "%%" counts as one conversion; a
    // lone '%' at the end is refused.
    if (++i == format.size() || !std::strchr("YymdHMSjbBaA%", format[i])) return false;
  }
  return format.size() <= 64;
}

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
    // In "{a{date}" the body "a{date" is no field, so the search resumes one character on and
    // finds {date}; "{a" is then flushed as text.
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

std::string safe_field_text(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    // Where char is signed, the bytes of UTF-8 letters are negative and would pass for control
    // characters.
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '/' || u < 0x20 || u == 0x7f) {
      out += '-';
    } else if (c == ' ') {
      if (out.empty() || out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

std::string field_value(const PatternPiece& piece, const PhotoFacts& facts,
                        const std::string& current_name, const std::string& folder_name) {
  const CivilTime t = civil_from_key(facts.capture_key);
  switch (piece.field) {
    case Field::Text:
      return {};
    case Field::Date: {
      char text[32];
      std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.year, t.month, t.day);
      return text;
    }
    case Field::Time: {
      char text[16];
      std::snprintf(text, sizeof text, "%02d-%02d-%02d", t.hour, t.minute, t.second);
      return text;
    }
    case Field::DateFormat:
      // A format may itself hold a '/': "%Y/%m" comes out as 2024-03.
      return safe_field_text(formatted(piece.format, t, facts.capture_key));
    case Field::Subsec:
      return safe_field_text(facts.subsec);
    case Field::Camera:
      return safe_field_text(facts.camera);
    case Field::Make:
      return safe_field_text(facts.make);
    // Names already are names: kept as they are, blanks and all.
    case Field::Name:
      return stem_of(current_name);
    case Field::Folder:
      return folder_name;
  }
  return {};
}
