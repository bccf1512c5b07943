#include <gtest/gtest.h>

#include "loading/folder_scan.h"
#include "names/image_names.h"
#include "loading/info_line.h"

TEST(InfoLine, RoundsDownToWholeKiB) {
  EXPECT_EQ(info_line("2023:05:17 14:22:05", 800, 600, 150 * 1024),
            "2023:05:17 14:22:05 | 800x600 | 150KB");
  EXPECT_EQ(info_line("File Date", 640, 480, 88 * 1024 - 1), "File Date | 640x480 | 87KB");
  EXPECT_EQ(info_line("File Date", 1, 1, 1023), "File Date | 1x1 | 0KB");
  EXPECT_EQ(info_line("File Date", 1, 1, 1024 * 1024), "File Date | 1x1 | 1024KB");
}

TEST(FolderScan, ExtensionTest) {
  struct Case { const char* name; bool taken; } cases[] = {
      {"photo.JPG", true}, {"photo.Jpeg", true}, {"photo.PNG", true}, {".hidden.jpg", true},
      {"a.jpe", false},    {"a.gif", false},     {"a.tif", false},    {"a.webp", false},
      {".jpg", false},     {"jpg", false},       {"a.jpg.txt", false}, {"x.jpeg", true}};
  for (const auto& c : cases) EXPECT_EQ(has_image_extension(c.name), c.taken) << c.name;
}
