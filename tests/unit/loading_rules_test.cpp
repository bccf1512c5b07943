#include <gtest/gtest.h>

#include "loading/date_key.h"
#include "loading/folder_scan.h"
#include "loading/info_line.h"

TEST(InfoLine, RoundsDownToWholeKiB) {
  EXPECT_EQ(info_line("2023:05:17 14:22:05", 800, 600, 150 * 1024),
            "2023:05:17 14:22:05 | 800x600 | 150KB");
  EXPECT_EQ(info_line("File Date", 640, 480, 88 * 1024 - 1), "File Date | 640x480 | 87KB");
  EXPECT_EQ(info_line("File Date", 1, 1, 1023), "File Date | 1x1 | 0KB");
  EXPECT_EQ(info_line("File Date", 1, 1, 1024 * 1024), "File Date | 1x1 | 1024KB");
}

TEST(DateKey, DigitsOnly) {
  EXPECT_EQ(date_key_from_text("2023:05:17 14:22:05"), 20230517142205LL);
  EXPECT_EQ(date_key_from_text("0000:00:00 00:00:00"), 0LL);
  EXPECT_EQ(date_key_from_text("  ::  : "), std::nullopt);
  EXPECT_EQ(date_key_from_text(""), std::nullopt);
  EXPECT_EQ(date_key_from_text("9999999999999999999999"), std::nullopt);
  EXPECT_EQ(date_key_from_text("x1\xc3\xa9" "2"), 12LL);
}

TEST(DateKey, FileTimeCountsFromTheFileClockEpoch) {
  // The file clock starts at 2174-01-01, so present-day keys are negative
  // and later times give larger keys.
  struct timespec a {1700000000, 0}, b {1700000000, 5};
  EXPECT_LT(file_time_key(a), 0);
  EXPECT_EQ(file_time_key(b) - file_time_key(a), 5);
  const long long epoch_offset_s = 6437664000LL;  // 1970-01-01 to 2174-01-01
  EXPECT_EQ(file_time_key(a), (1700000000LL - epoch_offset_s) * 1000000000LL);
}

TEST(FolderScan, ExtensionTest) {
  struct Case { const char* name; bool taken; } cases[] = {
      {"photo.JPG", true}, {"photo.Jpeg", true}, {"photo.PNG", true}, {".hidden.jpg", true},
      {"a.jpe", false},    {"a.gif", false},     {"a.tif", false},    {"a.webp", false},
      {".jpg", false},     {"jpg", false},       {"a.jpg.txt", false}, {"x.jpeg", true}};
  for (const auto& c : cases) EXPECT_EQ(has_image_extension(c.name), c.taken) << c.name;
}
