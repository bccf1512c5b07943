// Phones' and cameras' folders through the window: clips numbered with the
// shoot, Live Photos and motion photos renamed as one, and undone.
#include <filesystem>
#include <set>

#include "support/format_fixtures.h"
#include "support/video_fixtures.h"
#include "window/window_fixture.h"

namespace fs = std::filesystem;

namespace {

using Names = std::set<std::string>;

// Gives each test its own folder and one round trip over it: load, apply, compare, undo, compare.
// It checks names, not contents, and leaves the folder with the names it found, so a test can go
// on using it.
class VideoWindowTest : public WindowTest {
protected:
  // Applies img_### in the order asked, checks the names, undoes, checks again.
  void apply_and_undo(const char* what, const Names& after, int sort = 1) {
    // Read from the disk and not from the rows, so companions and files the window does not list
    // are compared too.
    const Names before = names_in(dir.str());
    p().sort_combo.set_active(sort);
    p().pattern_entry.set_text("img_###");
    load(dir.str());
    apply();
    EXPECT_EQ(names_in(dir.str()), after) << what;
    // The reload after the batch has to end before the undo, and the one after the undo before the
    // caller touches the folder again.
    WAIT_FOR(load_finished());
    undo();
    EXPECT_EQ(names_in(dir.str()), before) << what;
    WAIT_FOR(load_finished());
  }
  TempDir dir;
};

}  // namespace

TEST_F(VideoWindowTest, EveryPhonePairIsRenamedAsOneAndUndone) {
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> make;
    Names after;
  } cases[] = {
      {"a still and its movie",
       [](const TempDir& d) {
         // Neither file is given a content identifier, so the shared stem IMG_1 is what joins
         // them. The pair takes one number.
         write_heif(d / "IMG_1.HEIC", {});
         write_clip(d / "IMG_1.MOV", {.seconds = 1});
       },
       {"img_001.HEIC", "img_001.MOV"}},
      {"the movie named _HEVC",
       [](const TempDir& d) {
         write_heif(d / "IMG_1.HEIC", {});
         write_clip(d / "IMG_1_HEVC.MOV", {.seconds = 1});
       },
       {"img_001.HEIC", "img_001.MOV"}},
      {"one content identifier, other names",
       [](const TempDir& d) {
         // Equal identifiers join files whose names have nothing in common, and the movie takes
         // the still's new name.
         write_heif(d / "IMG_1.HEIC", {.content_id = "7F3A"});
         write_clip(d / "MOVIE_9.MOV", {.seconds = 1, .content_id = "7F3A"});
       },
       {"img_001.HEIC", "img_001.MOV"}},
      {"identifiers that differ: two items",
       [](const TempDir& d) {
         // The stems are equal, but differing identifiers outweigh them: two items, so the movie
         // gets number 2.
         write_heif(d / "IMG_1.HEIC", {.content_id = "7F3A"});
         write_clip(d / "IMG_1.MOV", {.seconds = 1, .content_id = "0B1C"});
       },
       {"img_001.HEIC", "img_002.MOV"}},
      {"a motion photo and its RAW",
       [](const TempDir& d) {
         // The .MP before the extension is kept on the photo, while the RAW, which never had it,
         // becomes plain img_001.dng.
         write_jpeg(d / "PXL_20240101_012612027.MP.jpg");
         write_dng(d / "PXL_20240101_012612027.dng", {});
       },
       {"img_001.MP.jpg", "img_001.dng"}},
      {"a Live Photo with its edits",
       [](const TempDir& d) {
         write_heif(d / "IMG_1.HEIC", {});
         write_clip(d / "IMG_1.MOV", {.seconds = 1});
         write_file(d / "IMG_1.AAE", "edits");
         // What follows the stem is kept whole, so IMG_1.HEIC.xmp becomes img_001_1.HEIC.xmp and
         // still matches its still.
         write_file(d / "IMG_1.HEIC.xmp", "xmp");
         write_file(d / "img_001.HEIC", "taken");  // all four move to one free suffix
       },
       {"img_001.HEIC", "img_001_1.HEIC", "img_001_1.MOV", "img_001_1.AAE", "img_001_1.HEIC.xmp"}},
  };
  for (const Case& c : cases) {
    // The cases share one folder, and the undo has just put the last case's files back, so they
    // have to go first.
    for (const auto& e : fs::directory_iterator(dir.str())) fs::remove_all(e.path());
    c.make(dir);
    apply_and_undo(c.what, c.after);
  }
}

TEST_F(VideoWindowTest, ClipsTakeTheirPlaceInTheShootByTheirTime) {
  write_clip(dir / "C0001.MP4", {.seconds = 1, .creation_time = "2024-07-04T10:00:00Z"});
  // The photo's time lies between those of the two clips, while by name it would come after both.
  // The order expected below can therefore come only from the times.
  write_jpeg(dir / "DSC_0001.JPG", {.exif_original = "2024:07:04 10:05:00"});
  write_clip(dir / "C0002.MP4", {.seconds = 1, .creation_time = "2024-07-04T10:10:00Z"});
  // Goes with C0002.MP4, whose stem it begins with: it gets no row or number, and M01 is carried
  // over into img_003M01.XML.
  write_file(dir / "C0002M01.XML", "<xml/>");
  p().sort_combo.set_active(2);  // Oldest
  load(dir.str());
  ASSERT_EQ(filenames(), (std::vector<std::string>{"C0001.MP4", "DSC_0001.JPG", "C0002.MP4"}));
  EXPECT_NE(row(0).markup.find("| Video | 0:01 | 320x240 |"), std::string::npos) << row(0).markup;
  EXPECT_NE(row(2).markup.find("+M01.XML"), std::string::npos) << row(2).markup;
  EXPECT_EQ(status_text(), "3 photos (1 companion file with them)");
  // The 2 keeps the Oldest sort; the helper's default, by name, would number C0002.MP4 before the
  // photo.
  apply_and_undo("clips and a photo, oldest first",
                 {"img_001.MP4", "img_002.JPG", "img_003.MP4", "img_003M01.XML"}, 2);
}

TEST_F(VideoWindowTest, AStillAndAMovieThatAreNoPairSayWhy) {
  // Equal stems suggest a pair and differing identifiers rule it out, so there are two rows, and
  // each names the other file.
  write_heif(dir / "IMG_1.HEIC", {.content_id = "7F3A"});
  write_clip(dir / "IMG_1.MOV", {.seconds = 1, .content_id = "0B1C"});
  load(dir.str());
  ASSERT_EQ(filenames(), (std::vector<std::string>{"IMG_1.HEIC", "IMG_1.MOV"}));
  EXPECT_NE(row(0).markup.find("not paired with \u201cIMG_1.MOV\u201d"), std::string::npos) << row(0).markup;
  EXPECT_NE(row(1).markup.find("not paired with \u201cIMG_1.HEIC\u201d"), std::string::npos) << row(1).markup;
}

TEST_F(VideoWindowTest, RawsWithoutAPictureAreStillPhotosAndCountedApart) {
  write_jpeg(dir / "DSC_0001.JPG", {.exif_original = "2024:05:06 07:08:01"});
  // Its preview's offset points past its end: no picture, but its date.
  write_dng(dir / "DSC_0002.DNG", {.exif_original = "2024:05:06 07:08:02"}, {.preview_offset_shift = 1 << 20});
  // Shot first, by its own clock (07:08:00), which ExifTool reads; its
  // file's time is later than the others'.
  write_bytes(dir / "SDIM0003.X3F",
              x3f_bytes({{"TIME", "1714979280"}, {"CAMMANUF", "SIGMA"}, {"CAMMODEL", "SIGMA SD14"}}));
  set_mtime(dir / "SDIM0003.X3F", 1715000000);
  // Not a photo: it is counted apart in the status, gets no number and keeps its name through the
  // batch.
  write_file(dir / "notes.txt", "notes");
  p().sort_combo.set_active(2);  // Oldest
  p().pattern_entry.set_text("{date}_###");
  load(dir.str());
  ASSERT_EQ(filenames(), (std::vector<std::string>{"SDIM0003.X3F", "DSC_0001.JPG", "DSC_0002.DNG"}));
  EXPECT_NE(row(2).markup.find("| no preview"), std::string::npos) << row(2).markup;
  EXPECT_NE(row(0).markup.find("6 May 2024 07:08"), std::string::npos) << row(0).markup;
  // The DNG and the X3F are the two without a preview; both still count among the 3 photos, and
  // the tooltip names them.
  EXPECT_EQ(status_text(), "3 photos; 2 photos without a preview; 1 other file not shown");
  EXPECT_EQ(p().status_bar.get_tooltip_text(), "DSC_0002.DNG\nSDIM0003.X3F");
  apply();
  // The number follows the shooting order, 07:08:00, :01 and :02, so the X3F comes first although
  // its name sorts last.
  EXPECT_EQ(names_in(dir.str()), (Names{"2024-05-06_001.X3F", "2024-05-06_002.JPG", "2024-05-06_003.DNG", "notes.txt"}));
  WAIT_FOR(load_finished());
  undo();
  EXPECT_EQ(names_in(dir.str()), (Names{"DSC_0001.JPG", "DSC_0002.DNG", "SDIM0003.X3F", "notes.txt"}));
}
