#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "loading/decode_budget.h"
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
      {"a.jpe", false},    {"a.gif", false},     {"a.tif", true},     {"a.WebP", true},
      {"a.HEIC", true},    {"a.heif", true},     {"a.avif", true},    {"a.TIFF", true},
      {"a.CR2", true},     {"a.nef", true},      {"a.Dng", true},     {"a.xmp", false},
      {".jpg", false},     {"jpg", false},       {"a.jpg.txt", false}, {"x.jpeg", true},
      {".cr2", false},     {"a.cr2.xmp", false}};
  for (const auto& c : cases) EXPECT_EQ(has_image_extension(c.name), c.taken) << c.name;
}

TEST(DecodeBudget, DecodesNearTheBoundWaitForEachOther) {
  DecodeBudget budget(1000);
  std::atomic<bool> stop{false};
  ASSERT_TRUE(budget.acquire(700, stop));
  std::atomic<bool> second_in{false};
  std::thread second([&] {
    EXPECT_TRUE(budget.acquire(700, stop));
    second_in = true;
    budget.release(700);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(second_in.load()) << "two decodes of 700 held 1400 of 1000 at once";
  EXPECT_EQ(budget.held(), 700u);
  budget.release(700);
  second.join();
  EXPECT_TRUE(second_in.load());
  EXPECT_EQ(budget.held(), 0u);
  // Alone, a file as large as the bound goes; a stop ends a wait.
  ASSERT_TRUE(budget.acquire(1000, stop));
  stop = true;
  EXPECT_FALSE(budget.acquire(1, stop));
  budget.release(1000);
  EXPECT_GE(loader_threads(), 1u);
  EXPECT_LE(loader_threads(), 16u);
}
