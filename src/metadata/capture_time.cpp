/*
 * Turns EXIF date texts and file times into one number, milliseconds of wall-clock time since
 * 1970-01-01, and back. Text and timespec both become a CivilTime first, which capture_key turns
 * into the number; civil_from_key undoes that. No time zone enters the key, and times before 1970
 * give negative ones.
 */
#include "metadata/capture_time.h"

#include <cctype>

namespace {

constexpr long long ms_per_day = 86400LL * 1000;

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
long long days_from_civil(long long y, unsigned m, unsigned d) {
  // Years are counted from March, so that a leap day comes last: 1970-01-01 is day 306 of year
  // 1969, which gives 584388 + 135080 - 719468 = 0.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

void civil_from_days(long long z, int& y, int& m, int& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // mp counts months from March: 0 gives 3, while 10 gives January, which belongs to the next
  // calendar year.
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(static_cast<long long>(yoe) + era * 400 + (m <= 2));
}

int days_in_month(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : days[m - 1];
}

// Plain division rounds towards zero and would put the last day of 1969 on day 0; this gives
// floor_div(-1, ms_per_day) = -1.
long long floor_div(long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

std::optional<CivilTime> parse_exif_time(const std::string& text) {
  static const int widths[] = {4, 2, 2, 2, 2, 2};
  int fields[6] = {};
  std::size_t at = 0;
  for (int f = 0; f < 6; ++f) {
    if (f > 0) {
      // A digit cannot be a separator, so a date written without them is refused.
      if (at >= text.size() || std::isdigit(static_cast<unsigned char>(text[at]))) return std::nullopt;
      ++at;
    }
    for (int i = 0; i < widths[f]; ++i, ++at) {
      if (at >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at]))) return std::nullopt;
      fields[f] = fields[f] * 10 + (text[at] - '0');
    }
  }
  CivilTime t{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], 0};
  // The month is checked before days_in_month, which uses it as an index. Text after the seconds
  // is not looked at.
  if (t.year < 1 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > days_in_month(t.year, t.month) ||
      t.hour > 23 || t.minute > 59 || t.second > 59)
    return std::nullopt;
  return t;
}

std::string subsec_digits(const std::string& text) {
  std::string digits;
  for (char c : text) {
    if (c == ' ' || c == '\0') continue;
    if (!std::isdigit(static_cast<unsigned char>(c))) return {};
    digits += c;
  }
  return digits;
}

CivilTime local_civil_time(const struct timespec& t) {
  struct tm local {};
  const time_t seconds = t.tv_sec;
  localtime_r(&seconds, &local);
  // tm counts years from 1900 and months from 0.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
          local.tm_min,         local.tm_sec,     static_cast<int>(t.tv_nsec / 1000000)};
}

long long capture_key(const CivilTime& t) {
  const long long days = days_from_civil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day));
  return days * ms_per_day + ((t.hour * 60LL + t.minute) * 60 + t.second) * 1000 + t.millisecond;
}

CivilTime civil_from_key(long long key) {
  const long long days = floor_div(key, ms_per_day);
  // Never negative, thanks to the floor: key -1 gives day -1 and rest 86399999, which is
  // 23:59:59.999 on 1969-12-31.
  long long rest = key - days * ms_per_day;
  CivilTime t;
  civil_from_days(days, t.year, t.month, t.day);
  t.millisecond = static_cast<int>(rest % 1000);
  rest /= 1000;
  t.second = static_cast<int>(rest % 60);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.hour = static_cast<int>(rest / 3600);
  return t;
}

long long capture_day(long long key) { return floor_div(key, ms_per_day); }
