#include <gtest/gtest.h>

#include <random>

#include "clocks/camera_clocks.h"
#include "clocks/clock_offset.h"
#include "clocks/clock_suggestion.h"
#include "metadata/capture_time.h"

TEST(ClockOffset, WrittenFormsAreReadAndTheRestRefused) {
  struct Case {
    const char* text;
    std::optional<long long> seconds;
  };
  const Case cases[] = {
      {"+01:12", 4320},          {"-01:12:00", -4320},     {"-01:12:03", -4323},
      {"+00:05", 300},           {"01:12", 4320},          {" -00:00:30 ", -30},
      {"\u221201:12:00", -4320}, {"+1 02:00:00", 93600},   {"-365 23:59:59", -max_clock_offset},
      {"+0 00:00", 0},           {"+00:00:00", 0},         {"+25:99", std::nullopt},
      {"+24:00", std::nullopt},  {"+01:60", std::nullopt}, {"+01:00:60", std::nullopt},
      {"1h", std::nullopt},      {"", std::nullopt},       {"+400 00:00:00", std::nullopt},
      {"+366 00:00", std::nullopt}, {"+1:12", std::nullopt}, {"+01:12:0", std::nullopt},
      {"++01:00", std::nullopt},  {"+01:12 ", 4320},        {"+ 01:12", std::nullopt},
      {"+01:12:00:00", std::nullopt}, {"-x 01:00", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_clock_offset(c.text), c.seconds) << '"' << c.text << '"';
}

TEST(ClockOffset, ShownFormsReadBackAndSayTheSign) {
  struct Case {
    long long seconds;
    const char* entry;
    const char* short_form;
  };
  for (const Case& c : {Case{-4320, "-01:12:00", "\u22121:12:00"}, Case{300, "+00:05:00", "+0:05:00"},
                        Case{0, "+00:00:00", "+0:00:00"}, Case{93600, "+1 02:00:00", "+1d 2:00:00"},
                        Case{-max_clock_offset, "-365 23:59:59", "\u2212" "365d 23:59:59"}}) {
    EXPECT_EQ(clock_offset_text(c.seconds), c.entry);
    EXPECT_EQ(clock_offset_short(c.seconds), c.short_form);
    EXPECT_EQ(parse_clock_offset(clock_offset_text(c.seconds)), c.seconds);
  }
}

// A photo's corrected time is its clock's time plus the camera's offset,
// on the calendar: days, months, years and leap days roll over.
TEST(ClockOffset, CorrectedTimesCrossDaysMonthsYearsAndLeapDays) {
  struct Case {
    CivilTime written;
    long long offset;
    CivilTime corrected;
  };
  const Case cases[] = {
      {{2024, 7, 5, 0, 30, 0}, -3600, {2024, 7, 4, 23, 30, 0}},    // a camera an hour fast, after midnight
      {{2024, 7, 4, 23, 50, 0}, 600, {2024, 7, 5, 0, 0, 0}},       // to midnight exactly
      {{2024, 8, 1, 0, 10, 0}, -4320, {2024, 7, 31, 22, 58, 0}},   // a month's end
      {{2025, 1, 1, 0, 0, 5}, -10, {2024, 12, 31, 23, 59, 55}},    // a year's end
      {{2024, 3, 1, 1, 0, 0}, -7200, {2024, 2, 29, 23, 0, 0}},     // a leap day
      {{2023, 3, 1, 1, 0, 0}, -7200, {2023, 2, 28, 23, 0, 0}},     // none that year
      {{2024, 2, 28, 12, 0, 0}, 86400, {2024, 2, 29, 12, 0, 0}},
      {{2024, 7, 4, 12, 0, 0}, -max_clock_offset, {2023, 7, 4, 12, 0, 1}},
  };
  for (const Case& c : cases) {
    const CivilTime t = civil_from_key(capture_key(c.written) + c.offset * 1000);
    EXPECT_EQ((std::vector<int>{t.year, t.month, t.day, t.hour, t.minute, t.second}),
              (std::vector<int>{c.corrected.year, c.corrected.month, c.corrected.day, c.corrected.hour,
                                c.corrected.minute, c.corrected.second}))
        << c.offset;
    // Number per day counts the photo with the day it was really shot.
    EXPECT_EQ(capture_day(capture_key(c.written) + c.offset * 1000), capture_day(capture_key(c.corrected)));
  }
}

TEST(CameraClocks, CamerasAreNamedAsTheirOwnersCallThem) {
  const auto named = [](std::vector<Camera> cameras) {
    for (Camera& c : cameras) c.id = camera_id(c.make, c.model, c.serial);
    return camera_names(cameras);
  };
  EXPECT_EQ(named({{"", "Canon", "Canon EOS R5", "", "", 0}, {"", "SONY", "ILCE-7M4", "", "", 0},
                   {"", "NIKON CORPORATION", "NIKON Z 6_2", "", "", 0}, {"", "", "", "", "", 0},
                   {"", "Apple", "", "", "", 0}}),
            (std::vector<std::string>{"Canon EOS R5", "SONY ILCE-7M4", "NIKON Z 6_2", "No camera", "Apple"}));
  // Two bodies of one model are told apart by their serials' ends.
  EXPECT_EQ(named({{"", "Canon", "Canon EOS R5", "032021001234", "", 0},
                   {"", "Canon", "Canon EOS R5", "032021005678", "", 0}, {"", "Canon", "Canon EOS R5", "", "", 0}}),
            (std::vector<std::string>{"Canon EOS R5 (\u20261234)", "Canon EOS R5 (\u20265678)",
                                      "Canon EOS R5 (no serial)"}));
}

TEST(CameraClocks, KeptOffsetsWaitForTheirCameraAndOnlyOffsetsAreKept) {
  CameraClocks clocks;
  const std::string canon = camera_id("Canon", "Canon EOS R5", "1234");
  clocks.take_kept({{canon, -4320}});
  const std::uint32_t nikon = clocks.camera_of("NIKON", "Z 6", "");
  const std::uint32_t r5 = clocks.camera_of("Canon", "Canon EOS R5", "1234", "+02:00");
  EXPECT_EQ(clocks.offset_ms(r5), -4320000);
  EXPECT_EQ(clocks.offset_ms(nikon), 0);
  EXPECT_EQ(clocks.camera_of("Canon", "Canon EOS R5", "1234"), r5);  // one body, one number
  EXPECT_EQ(clocks.cameras()[r5].zone, "+02:00");
  EXPECT_TRUE(clocks.set_offset(nikon, 300));
  EXPECT_FALSE(clocks.set_offset(nikon, 300));
  // A camera the load has not met yet keeps its offset too.
  clocks.take_kept({{"Apple\x1fiPhone\x1f", 60}});
  EXPECT_EQ(clocks.offsets(), (std::vector<std::pair<std::string, long long>>{
                                  {"Apple\x1fiPhone\x1f", 60}, {canon, -4320}, {camera_id("NIKON", "Z 6", ""), 300}}));
  EXPECT_TRUE(clocks.set_offset(r5, 0));
  clocks.clear();
  EXPECT_TRUE(clocks.offsets().empty());
}

namespace {

// An event two bodies shot: moments both caught in a burst at no regular
// beat, and each body's own shots around them; other's clock is off by
// skew, and its frames of a moment come up to a second after reference's.
struct Shoot {
  std::vector<long long> reference, other;
};

Shoot event(long long skew, int moments, int own, unsigned seed, bool together = true) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<long long> when(0, 8 * 3600);
  std::uniform_int_distribution<int> frames(1, 6), late(0, 1);
  Shoot s;
  const long long start = capture_key({2024, 7, 4, 12, 0, 0}) / 1000;
  for (int m = 0; m < moments; ++m) {
    const long long t = start + when(random);
    for (int f = frames(random); f > 0; --f) s.reference.push_back(t + f / 3);
    const long long theirs = together ? t : start + when(random);
    for (int f = frames(random); f > 0; --f) s.other.push_back(theirs + late(random) + f / 3 + skew);
  }
  for (int i = 0; i < own; ++i) s.reference.push_back(start + when(random));
  for (int i = 0; i < own; ++i) s.other.push_back(start + when(random) + skew);
  return s;
}

}  // namespace

TEST(ClockSuggestion, TheBurstsTwoBodiesShareGiveTheOffsetToTheSecond) {
  for (const long long skew : {4320LL, -300LL, 3600LL, 86000LL, 0LL}) {
    for (unsigned seed : {1u, 2u, 3u}) {
      const Shoot s = event(skew, 10, 40, seed);
      const auto got = suggest_clock_offset(s.reference, s.other);
      ASSERT_TRUE(got) << skew << " " << seed;
      EXPECT_LE(std::llabs(got->offset + skew), 2) << got->offset << " for " << skew;
      EXPECT_GE(got->bursts, 8) << skew;
    }
  }
  // A long, busy day: chance meetings pile up at small offsets, where the
  // true one must still stand out.
  const Shoot busy = event(4320, 200, 4000, 9);
  const auto got = suggest_clock_offset(busy.reference, busy.other);
  ASSERT_TRUE(got);
  EXPECT_LE(std::llabs(got->offset + 4320), 2) << got->offset;
}

TEST(ClockSuggestion, CamerasThatNeverShotTogetherHaveNoClearMatch) {
  for (unsigned seed : {4u, 5u, 6u, 7u}) {
    const Shoot s = event(0, 10, 40, seed, false);
    EXPECT_FALSE(suggest_clock_offset(s.reference, s.other)) << seed;
  }
  EXPECT_FALSE(suggest_clock_offset({}, {1, 2, 3}));
  EXPECT_FALSE(suggest_clock_offset({100}, {100}));  // one shot each: a chance
  // A clock more than a day off is past what a suggestion reaches.
  const Shoot far = event(2 * 86400, 10, 0, 8);
  EXPECT_FALSE(suggest_clock_offset(far.reference, far.other));
}
