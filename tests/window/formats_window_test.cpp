// A phone's and a RAW camera's folder through the window: every format
// shown, dated and renamed with its extension as written, and back.
#include <filesystem>

#include "support/format_fixtures.h"
#include "window/window_fixture.h"

namespace fs = std::filesystem;

TEST_F(WindowTest, EveryFormatIsShownSortedByItsExifDateAndRenamedWithItsExtension) {
  TempDir dir;
  // Builds the time by putting one "0" before the hour, so the hour must be a single digit: at(4)
  // gives 04:00:00.
  const auto at = [](int hour) {
    return ImageSpec{.width = 400, .height = 300, .exif_original = "2024:06:01 0" + std::to_string(hour) + ":00:00"};
  };
  // The names run from z down to v while the hours run from 1 up to 5, so a sort by name would
  // give the reverse of the expected order.
  write_heif(dir / "z_phone.HEIC", at(1));
  write_webp(dir / "y_export.WebP", at(2));
  write_tiff(dir / "x_scan.Tif", at(3));
  ImageSpec sensor = at(4);
  // The sensor size differs from the 400x300 preview, so the label check below proves that the row
  // reports the photo's size and not the preview's.
  sensor.width = 6000;
  sensor.height = 4000;
  write_dng(dir / "w_raw_only.CR2", sensor, {.preview_width = 400, .preview_height = 300});
  write_jpeg(dir / "v_pair.JPG", at(5));
  write_dng(dir / "v_pair.NEF", at(5));  // the JPEG's companion, not a row of its own
  p().sort_combo.set_active(2);          // oldest first
  load(dir.str());
  ASSERT_EQ(filenames(), (std::vector<std::string>{"z_phone.HEIC", "y_export.WebP", "x_scan.Tif", "w_raw_only.CR2",
                                                   "v_pair.JPG"}));
  EXPECT_NE(row(3).markup.find("1 Jun 2024 04:00 | 6000x4000 | "), std::string::npos) << row(3).markup;
  EXPECT_NE(row(3).markup.find("KB | RAW preview"), std::string::npos) << row(3).markup;
  EXPECT_EQ(row(0).markup.find("RAW preview"), std::string::npos) << row(0).markup;
  EXPECT_NE(row(4).markup.find("| +NEF"), std::string::npos) << row(4).markup;
  p().pattern_entry.set_text("trip_#");
  apply();
  EXPECT_EQ(status_text(), "Rename Finished.");
  // Five rows give six files: the NEF has no row, yet takes number 5 along with its JPEG.
  EXPECT_EQ(names_in(dir.str()), (std::set<std::string>{"trip_1.HEIC", "trip_2.WebP", "trip_3.Tif", "trip_4.CR2",
                                                         "trip_5.JPG", "trip_5.NEF"}));
  // Undo waits for the reload that follows Apply, with the pair still counted as one row.
  WAIT_FOR(load_finished() && rows().size() == 5);
  undo();
  EXPECT_EQ(names_in(dir.str()), (std::set<std::string>{"z_phone.HEIC", "y_export.WebP", "x_scan.Tif",
                                                         "w_raw_only.CR2", "v_pair.JPG", "v_pair.NEF"}));
}
