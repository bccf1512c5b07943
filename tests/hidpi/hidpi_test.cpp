// Run with GDK_SCALE=2: a screen with two pixels to each of the layout's.
#include <filesystem>

#include "window/window_fixture.h"

using HiDpiTest = WindowTest;

TEST_F(HiDpiTest, ThumbnailsHaveThePixelsOfTheScreen) {
  w().show();
  WAIT_FOR(w().get_mapped());
  ASSERT_EQ(w().get_scale_factor(), 2) << "run with GDK_SCALE=2";
  TempDir dir;
  write_jpeg(dir / "wide.jpg", {.width = 1200, .height = 800});
  write_jpeg(dir / "tall.jpg", {.width = 800, .height = 1200});
  p().sort_combo.set_active(1);
  load(dir.str());
  ASSERT_EQ(rows().size(), 2u);
  EXPECT_EQ(row(1).thumb_width, 2 * 220);
  EXPECT_EQ(row(1).thumb_height, 2 * 220 * 800 / 1200);
  EXPECT_EQ(row(0).thumb_height, 2 * 220);
  // The layout keeps the sizes of a screen of scale 1: items hold a
  // thumbnail of 220 of its units, not of 440.
  const int item_width = grid_item_width();
  EXPECT_GE(item_width, item_width_for(220));
  EXPECT_LT(item_width, item_width_for(440));
  p().zoom_scale.set_value(100);
  WAIT_FOR(load_finished() && row(1).thumb_width == 200);
  EXPECT_EQ(row(1).thumb_width, 2 * 100);
}

TEST_F(HiDpiTest, EveryControlFitsAWindowOf800By600LogicalPixels) {
  expect_every_control_inside(800, 600);
  EXPECT_EQ(w().get_scale_factor(), 2);
}
