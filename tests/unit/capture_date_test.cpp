/*
 * Checks how a photo gets its capture time: text is parsed into a civil time, the civil time
 * becomes a number that sorts, and that number turns back into a civil time or a day. The later
 * tests go one step up, where photo_facts chooses among the dates in the EXIF and the file's own
 * time, and facts_of_file reads tags from a JPEG written for the test. Expected keys come from the
 * same parser, so the parsing test vouches for the ones after it. The file times assume a process
 * running in UTC.
 */
#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>

#include "metadata/capture_time.h"
#include "metadata/exif_reader.h"
#include "metadata/photo_facts.h"
#include "support/image_fixtures.h"
#include "support/temp_dir.h"

namespace {

// Dereferences the parsed time unchecked, so it may be given only text that parses.
long long key_of(const char* text) { return capture_key(*parse_exif_time(text)); }

}  // namespace

TEST(CaptureTime, ParsesOnlyRealDates) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {{"2023:05:17 14:22:05", true},  {"2024-02-29 23:59:59", true},
               {"2023:05:17T14:22:05Z", true}, {"0000:00:00 00:00:00", false},
               {"    :  :     :  :  ", false}, {"", false},
               {"2023:02:29 10:00:00", false}, {"2023:13:01 10:00:00", false},
               {"2023:05:17 24:00:00", false}, {"2023:05:17", false},
               {"99999999999999999999", false}, {"2023::05:17 14:22:05", false}};
  // The calendar is checked, not just the digits: 2024-02-29 passes as a leap day, while
  // 2023:02:29, month 13 and hour 24 fail.
  for (const auto& c : cases) EXPECT_EQ(parse_exif_time(c.text).has_value(), c.valid) << c.text;
  const CivilTime t = *parse_exif_time("2023:05:17 14:22:05");
  EXPECT_EQ(t.year, 2023);
  EXPECT_EQ(t.day, 17);
  EXPECT_EQ(t.second, 5);
}

TEST(CaptureTime, KeysRoundTripAndOrderOnOneScale) {
  for (const char* text : {"1969:12:31 23:59:59", "1970:01:01 00:00:00", "2000:02:29 12:34:56",
                           "1850:06:01 08:00:00", "2999:12:31 23:59:59"}) {
    const CivilTime back = civil_from_key(key_of(text));
    const CivilTime t = *parse_exif_time(text);
    EXPECT_EQ(back.year, t.year) << text;
    EXPECT_EQ(back.month, t.month) << text;
    EXPECT_EQ(back.day, t.day) << text;
    // Compared as one count of seconds: 12:34:56 is 45296 on both sides.
    EXPECT_EQ(back.hour * 3600 + back.minute * 60 + back.second, t.hour * 3600 + t.minute * 60 + t.second)
        << text;
  }
  EXPECT_LT(key_of("2010:01:01 00:00:00"), key_of("2010:01:01 00:00:01"));
  EXPECT_EQ(capture_day(key_of("2024:07:04 00:00:00")), capture_day(key_of("2024:07:04 23:59:59")));
  // The last second of 1969 and the first of 1970 must fall on neighbouring days. A day count from
  // 1970 that rounded towards zero would put both on day 0.
  EXPECT_EQ(capture_day(key_of("1969:12:31 23:59:59")) + 1, capture_day(key_of("1970:01:01 00:00:00")));
  // The test process runs in UTC: a file time reads as the same wall clock.
  struct timespec mtime {1700000000, 250000000};  // 2023-11-14 22:13:20.25 UTC
  // Keys count milliseconds: the 250000000 ns of the file time add 250.
  EXPECT_EQ(capture_key(local_civil_time(mtime)), key_of("2023:11:14 22:13:20") + 250);
}

TEST(PhotoFacts, OriginalThenDigitizedThenFileTime) {
  struct timespec mtime {1700000000, 0};
  ExifFacts both;
  both.date_original = "2020:01:02 03:04:05";
  both.subsec_original = "42 ";
  both.date_digitized = "2021:01:01 00:00:00";
  both.model = "  Canon EOS R5 ";
  both.make = "Canon";
  PhotoFacts f = photo_facts(both, mtime);
  EXPECT_EQ(f.date_text, "2 Jan 2020 03:04");
  // The subsecond digits are a decimal fraction, so "42" is 0.42 s and adds 420, not 42.
  EXPECT_EQ(f.capture_key, key_of("2020:01:02 03:04:05") + 420);
  EXPECT_EQ(f.subsec, "42");
  EXPECT_EQ(f.camera, "Canon EOS R5");

  ExifFacts zero_original = both;
  // An all-zero date does not parse, so the digitized date is used. The "42" belongs to the
  // original date and must not be carried over to it.
  zero_original.date_original = "0000:00:00 00:00:00";
  f = photo_facts(zero_original, mtime);
  EXPECT_EQ(f.date_text, "1 Jan 2021 00:00");
  EXPECT_EQ(f.subsec, "");

  ExifFacts broken;
  broken.date_original = "garbage";
  broken.date_digitized = "    :  :     :  :  ";
  f = photo_facts(broken, mtime);
  EXPECT_EQ(f.date_text, "14 Nov 2023 22:13 (file)");  // TZ=UTC
  EXPECT_EQ(f.capture_key, key_of("2023:11:14 22:13:20"));
}

// The body's serial and the time's zone, as cameras write them: the
// serial the EXIF standard names comes first, the one other tags keep
// stands in for it.
TEST(PhotoFacts, TheBodysSerialAndTheZoneAreReadFromRealExif) {
  TempDir dir;
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> tags;
    const char* serial;
    const char* zone;
  };
  const Case cases[] = {
      {"BodySerialNumber", {{"Exif.Photo.BodySerialNumber", "032021001234"}}, "032021001234", ""},
      {"another tag's serial", {{"Exif.Image.CameraSerialNumber", "  4711 "}}, "4711", ""},
      {"BodySerialNumber first",
       {{"Exif.Image.CameraSerialNumber", "4711"}, {"Exif.Photo.BodySerialNumber", "032021001234"}},
       "032021001234", ""},
      {"the zone", {{"Exif.Photo.OffsetTimeOriginal", "+02:00"}}, "", "+02:00"},
      {"none", {}, "", ""},
  };
  for (const Case& c : cases) {
    const std::string path = dir / "a.jpg";
    // Written anew for each case, so that one case's tags do not reach the next.
    write_jpeg(path, {.exif_original = "2024:07:04 15:30:05", .camera = "Canon EOS R5", .make = "Canon"});
    std::vector<std::pair<std::string, std::string>> tags;
    for (const auto& [key, value] : c.tags) tags.emplace_back(key, value);
    set_exif_tags(path, tags);
    const PhotoFacts f = facts_of_file(path);
    EXPECT_EQ(f.serial, c.serial) << c.what;
    EXPECT_EQ(f.zone, c.zone) << c.what;
    EXPECT_EQ(f.camera, "Canon EOS R5") << c.what;
  }
}
