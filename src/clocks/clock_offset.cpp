/*
 * Turns a camera's clock offset from typed text into seconds and back into text.
 * parse_clock_offset takes the text from the left, first the sign, then optional days, then the
 * time, and gives up at the first part that does not fit. The two writers share parts_of, which
 * splits the size of the offset and keeps the sign apart, so each writer puts the sign in front
 * itself.
 */
#include "clocks/clock_offset.h"

#include <cstdio>
#include <cctype>
#include <cstdlib>

namespace {

// Reads exactly two digits at text[at].
bool two_digits(const std::string& text, std::size_t at, int& value) {
  if (at + 2 > text.size() || !std::isdigit(static_cast<unsigned char>(text[at])) ||
      !std::isdigit(static_cast<unsigned char>(text[at + 1])))
    return false;
  value = (text[at] - '0') * 10 + (text[at + 1] - '0');
  return true;
}

std::string trimmed(const std::string& text) {
  std::size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  return text.substr(b, e - b);
}

}  // namespace

std::optional<long long> parse_clock_offset(const std::string& given) {
  std::string text = trimmed(given);
  int sign = 1;
  static const std::string minus_sign = "\u2212";
  // This minus is several bytes long in UTF-8, so it is matched and erased as a string, before the
  // one-byte signs are tried.
  if (text.compare(0, minus_sign.size(), minus_sign) == 0) {
    sign = -1;
    text.erase(0, minus_sign.size());
  } else if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    sign = text[0] == '-' ? -1 : 1;
    text.erase(0, 1);
  }
  long long days = 0;
  if (const std::size_t space = text.find(' '); space != std::string::npos) {
    // A space right after the sign leaves this part empty, so "+ 01:00" is refused.
    const std::string day_part = text.substr(0, space);
    if (day_part.empty() || day_part.size() > 3) return std::nullopt;
    for (char c : day_part)
      if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    days = std::atoll(day_part.c_str());
    if (days > 365) return std::nullopt;
    text = trimmed(text.substr(space + 1));
  }
  int hours = 0, minutes = 0, seconds = 0;
  // The length is tested before text[2] is read; two_digits checks its own bounds.
  if (!two_digits(text, 0, hours) || text.size() < 5 || text[2] != ':' || !two_digits(text, 3, minutes))
    return std::nullopt;
  if (text.size() == 8) {
    if (text[5] != ':' || !two_digits(text, 6, seconds)) return std::nullopt;
  } else if (text.size() != 5) {
    return std::nullopt;
  }
  if (hours > 23 || minutes > 59 || seconds > 59) return std::nullopt;
  // The sign covers days and time alike: "-1 02:00:00" is −(24 + 2) hours, or −93600 seconds.
  return sign * (((days * 24 + hours) * 60 + minutes) * 60 + seconds);
}

namespace {

struct Parts {
  bool negative;
  long long days;
  int hours, minutes, seconds;
};

Parts parts_of(long long s) {
  Parts p{s < 0, 0, 0, 0, 0};
  // Negating in unsigned arithmetic keeps even the lowest long long from overflowing. For −93600,
  // a is 93600, which splits into 1 day, 2 hours, 0 minutes and 0 seconds.
  unsigned long long a = s < 0 ? 0ULL - static_cast<unsigned long long>(s) : static_cast<unsigned long long>(s);
  p.seconds = static_cast<int>(a % 60);
  p.minutes = static_cast<int>(a / 60 % 60);
  p.hours = static_cast<int>(a / 3600 % 24);
  p.days = static_cast<long long>(a / 86400);
  return p;
}

}  // namespace

std::string clock_offset_text(long long seconds) {
  const Parts p = parts_of(seconds);
  char out[48];
  if (p.days)
    std::snprintf(out, sizeof out, "%c%lld %02d:%02d:%02d", p.negative ? '-' : '+', p.days, p.hours, p.minutes,
                  p.seconds);
  else
    std::snprintf(out, sizeof out, "%c%02d:%02d:%02d", p.negative ? '-' : '+', p.hours, p.minutes, p.seconds);
  return out;
}

std::string clock_offset_short(long long seconds) {
  const Parts p = parts_of(seconds);
  char out[48];
  if (p.days)
    std::snprintf(out, sizeof out, "%lldd %d:%02d:%02d", p.days, p.hours, p.minutes, p.seconds);
  else
    std::snprintf(out, sizeof out, "%d:%02d:%02d", p.hours, p.minutes, p.seconds);
  return (p.negative ? "\u2212" : "+") + std::string(out);
}
