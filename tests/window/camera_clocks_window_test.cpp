/*
 * Checks how a correction of one camera's clock shows in the window. Photos with EXIF times from
 * different cameras are loaded, which fills the list of cameras; a camera is then found by its
 * model and addressed by its index. An offset is given in seconds, directly or worked out from two
 * photos of one moment, and is added to the camera's times, so a fast clock gets a negative one.
 * Row order, new names and the information line follow without another load.
 */
#include "window/window_fixture.h"

namespace {

// ADD_FAILURE marks the test as failed but does not stop it, so a model that is not found still
// yields an index, 0. An ASSERT could not be used in a function that returns a value.
std::uint32_t camera_named(WindowProbe p, const std::string& model) {
  for (std::uint32_t c = 0; c < p.clocks.cameras().size(); ++c)
    if (p.clocks.cameras()[c].model == model) return c;
  ADD_FAILURE() << "no camera " << model;
  return 0;
}

}  // namespace

using CameraClocksWindowTest = WindowTest;

// A camera 1 h 20 min fast shot 00:30 to 01:10 by its clock: those photos
// belong to the evening before, in the order, the names and Number per day.
TEST_F(CameraClocksWindowTest, AnOffsetMovesPhotosToTheDayTheyWereShot) {
  TempDir dir;
  write_jpeg(dir / "DSC_1.jpg", {.exif_original = "2024:07:04 23:00:00", .camera = "Z 6", .make = "NIKON"});
  write_jpeg(dir / "DSC_2.jpg", {.exif_original = "2024:07:04 23:45:00", .camera = "Z 6", .make = "NIKON"});
  // Less 1:20 these become 23:10, 23:30 and 23:50 on 4 July, which fall around the other camera's
  // 23:00 and 23:45.
  const char* canon_times[] = {"2024:07:05 00:30:00", "2024:07:05 00:50:00", "2024:07:05 01:10:00"};
  for (int i = 0; i < 3; ++i)
    write_jpeg(dir / ("IMG_" + std::to_string(i) + ".jpg"),
               {.exif_original = canon_times[i], .camera = "Canon EOS R5", .make = "Canon", .serial = "0320210012",
                .zone = "+02:00"});
  p().sort_combo.set_active(2);
  load(dir.str());
  ASSERT_EQ(rows().size(), 5u);
  p().pattern_entry.set_text("{date}_###");
  p().number_per_day_check.set_active(true);
  // Reads the rows afresh at each call, so the same check serves before and after the offset.
  const auto labels = [&] {
    std::vector<std::string> out;
    for (const auto& r : rows()) out.push_back(r.filename + " " + label_name(r.markup));
    return out;
  };
  // By the uncorrected clock the last three belong to 5 July, where the numbering starts again at
  // 001.
  EXPECT_EQ(labels(), (std::vector<std::string>{"DSC_1.jpg 2024-07-04_001.jpg", "DSC_2.jpg 2024-07-04_002.jpg",
                                                "IMG_0.jpg 2024-07-05_001.jpg", "IMG_1.jpg 2024-07-05_002.jpg",
                                                "IMG_2.jpg 2024-07-05_003.jpg"}));
  const std::uint32_t canon = camera_named(p(), "Canon EOS R5");
  EXPECT_EQ(p().clocks.cameras()[canon].zone, "+02:00");
  EXPECT_EQ(p().clocks.cameras()[canon].serial, "0320210012");
  w().set_clock_offset(canon, -(80 * 60));
  // In corrected time the order is 23:00, 23:10, 23:30, 23:45, 23:50: one day, numbered 001 to 005
  // across both cameras.
  EXPECT_EQ(labels(), (std::vector<std::string>{"DSC_1.jpg 2024-07-04_001.jpg", "IMG_0.jpg 2024-07-04_002.jpg",
                                                "IMG_1.jpg 2024-07-04_003.jpg", "DSC_2.jpg 2024-07-04_004.jpg",
                                                "IMG_2.jpg 2024-07-04_005.jpg"}));
  // The information line says the time as corrected, and by how much.
  EXPECT_NE(row(1).markup.find("4 Jul 2024 23:10 | 64x48"), std::string::npos) << row(1).markup;
  // The sign is U+2212, the true minus, not a hyphen.
  EXPECT_NE(row(1).markup.find("| clock \u22121:20:00"), std::string::npos) << row(1).markup;
  EXPECT_EQ(row(0).markup.find("clock"), std::string::npos) << row(0).markup;
  // Set back, everything is as it was.
  w().set_clock_offset(canon, 0);
  EXPECT_EQ(label_name(row(2).markup), "2024-07-05_001.jpg");
  EXPECT_EQ(row(2).filename, "IMG_0.jpg");
}

TEST_F(CameraClocksWindowTest, TwoPhotosOfOneMomentGiveTheOffsetToTheSecond) {
  TempDir dir;
  write_jpeg(dir / "cake_nikon.jpg", {.exif_original = "2024:07:04 21:14:07", .camera = "Z 6", .make = "NIKON"});
  write_jpeg(dir / "cake_canon.jpg",
             {.exif_original = "2024:07:04 22:26:10", .camera = "Canon EOS R5", .make = "Canon"});
  write_jpeg(dir / "phone.jpg", {.exif_original = "2024:07:04 22:26:10"});
  load(dir.str());
  w().on_camera_clocks_clicked();
  ASSERT_TRUE(p().clocks_dialog);
  std::string message;
  // The first photo is from the camera to correct, the second gives the right time: 21:14:07 less
  // 22:26:10 is minus 1:12:03, or -4323 seconds. The result pairs the camera's index with that
  // offset.
  const auto set = w().offset_from_two_photos("cake_canon.jpg", "cake_nikon.jpg", message);
  ASSERT_TRUE(set) << message;
  EXPECT_EQ(set->first, camera_named(p(), "Canon EOS R5"));
  EXPECT_EQ(set->second, -(72 * 60 + 3));
  // The call has already stored the offset, here read back in milliseconds.
  EXPECT_EQ(p().clocks.offset_ms(set->first), -(72 * 60 + 3) * 1000);
  // One camera twice, or a name the folder lacks: why, and nothing set.
  EXPECT_FALSE(w().offset_from_two_photos("cake_canon.jpg", "cake_canon.jpg", message));
  EXPECT_NE(message.find("one camera"), std::string::npos) << message;
  EXPECT_FALSE(w().offset_from_two_photos("cake_canon.jpg", "nothing.jpg", message));
  EXPECT_NE(message.find("nothing.jpg"), std::string::npos) << message;
  // Neither refused call may have touched the offset set before.
  EXPECT_EQ(p().clocks.offset_ms(set->first), -(72 * 60 + 3) * 1000);
  // The photos without a camera form one group, which can be set as any.
  EXPECT_TRUE(w().offset_from_two_photos("phone.jpg", "cake_nikon.jpg", message)) << message;
}
