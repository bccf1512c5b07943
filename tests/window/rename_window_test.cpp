/*
 * Runs whole rename batches and their undos through the window on real files in temporary folders,
 * then compares the disk, the rows, the status line and the undo stack. The usual path is to write
 * files, choose a sort, load, set a pattern and call apply() or undo(). Both calls change the disk
 * before they return, so names on disk can be checked at once, while the rows come back through a
 * reload that has to be waited for before the next batch or undo. Tests that set no pattern rely
 * on the default one, which gives image_001, image_002 and so on in row order.
 */
#include <filesystem>
#include <set>

#include "support/immutable.h"
#include "thumbnails/thumbnail_cache.h"
#include "window/window_fixture.h"

namespace fs = std::filesystem;

namespace {

std::set<std::string> files_in(const TempDir& dir) { return names_in(dir.str()); }

// As another program would swap two files' names, through a third.
void swap_files(const TempDir& dir, const std::string& a, const std::string& b) {
  // The first file has to step aside before the second takes its name: a rename onto an existing
  // name replaces that file, and its contents would be lost. Afterwards the folder lists the same
  // names as before, so a swap cannot be noticed from the names alone.
  fs::rename(dir / a, dir / "swap.tmp");
  fs::rename(dir / b, dir / a);
  fs::rename(dir / "swap.tmp", dir / b);
}

}  // namespace

using RenameWindowTest = WindowTest;

TEST_F(RenameWindowTest, ApplyWithoutAFolderDoesNothing) {
  // Without a folder no step is pushed, unlike a batch over loaded rows that changes no name,
  // which still pushes an empty one.
  apply();
  EXPECT_TRUE(p().undo_stack.empty());
  EXPECT_FALSE(p().undo_button.get_sensitive());
  EXPECT_EQ(status_text(), "");
  EXPECT_FALSE(p().loader.active());
}

TEST_F(RenameWindowTest, FilesGetTheNamesTheirLabelsShowed) {
  TempDir dir;
  for (const char* n : {"c.jpg", "a.png", "b.jpeg"}) write_image(dir / n);
  p().sort_combo.set_active(1);
  load(dir.str());
  // Sorted by name the rows are a.png, b.jpeg and c.jpg, so row 1 is b.jpeg.
  w().on_cell_toggled("1");  // b.jpeg takes no part
  p().pattern_entry.set_text("trip_##");
  // Starting at 9 crosses the width of ##: 9 is padded to 09 and 10 fills both places. The
  // unchecked b.jpeg uses up no number, so c.jpg gets 10 and not 11.
  p().start_number_spin.set_value(9);
  // The angle brackets belong to the markup around the label, so the search matches the whole new
  // name and not a part of a longer one.
  EXPECT_NE(row(0).markup.find(">trip_09.png<"), std::string::npos);
  EXPECT_NE(row(2).markup.find(">trip_10.jpg<"), std::string::npos);
  apply();
  EXPECT_EQ(files_in(dir), (std::set<std::string>{"trip_09.png", "b.jpeg", "trip_10.jpg"}));
  EXPECT_EQ(status_text(), "Rename Finished.");
  EXPECT_TRUE(p().undo_button.get_sensitive());
  ASSERT_EQ(p().undo_stack.size(), 1u);
  // One action for each renamed file; the unchecked one has none.
  EXPECT_EQ(p().undo_stack.top().actions.size(), 2u);
  WAIT_FOR(load_finished() && rows().size() == 3);
  drain_main_loop();
  // Reloaded from disk, with the check boxes as the user left them.
  EXPECT_EQ(filenames(), (std::vector<std::string>{"b.jpeg", "trip_09.png", "trip_10.jpg"}));
  EXPECT_EQ(row(0).selected, false);
  EXPECT_EQ(row(1).selected, true);
  // The pattern and the start number still stand, so trip_09.png and trip_10.jpg are given the
  // names they already have.
  apply();  // same names again: an empty step, still pushed
  EXPECT_EQ(p().undo_stack.size(), 2u);
  EXPECT_TRUE(p().undo_stack.top().actions.empty());
}

TEST_F(RenameWindowTest, ABatchRightAfterASortOfManyRowsNumbersThemInTheSortsOrder) {
  TempDir dir;
  for (const char* n : {"c.jpg", "a.png", "b.jpeg"}) write_image(dir / n);
  load(dir.str());
  // Sorting by name and going back to manual fixes a known order, a, b, c; the drop then moves
  // c.jpg to the top. The order now differs from the name sort, so the numbers given below tell
  // which of the two the batch used.
  p().sort_combo.set_active(1);
  p().sort_combo.set_active(0);
  w().on_photo_dropped(2, 0);
  ASSERT_EQ(filenames(), (std::vector<std::string>{"c.jpg", "a.png", "b.jpeg"}));
  p().pattern_entry.set_text("trip_#");
  p().preview.apart_from = 0;  // sorted and labelled apart, as many thousands are
  p().sort_combo.set_active(1);
  // The batch has to take in the sort still under way. With the order from before it, c.jpg would
  // become trip_1.jpg and a.png trip_2.png.
  apply();  // before the sorted rows came back
  EXPECT_EQ(files_in(dir), (std::set<std::string>{"trip_1.png", "trip_2.jpeg", "trip_3.jpg"}));
}

TEST_F(RenameWindowTest, TheStatusSpeaksOfThePresent) {
  TempDir dir;
  for (const char* n : {"a.jpg", "b.jpg"}) write_image(dir / n);
  load(dir.str());
  EXPECT_EQ(status_text(), "2 photos");
  apply();
  WAIT_FOR(load_finished());
  EXPECT_EQ(status_text(), "Rename Finished.");  // the reload leaves the report
  // A new pattern is previewed: the report was of the last one.
  p().pattern_entry.set_text("trip_#");
  EXPECT_EQ(status_text(), "2 photos");
  undo();
  WAIT_FOR(load_finished());
  EXPECT_NE(status_text(), "2 photos");
  // The count is of the rows shown, not of the checked ones: with one row unchecked it still says
  // 2 photos.
  w().on_cell_toggled("0");
  EXPECT_EQ(status_text(), "2 photos");
  // A typed extension doubles the one each name keeps, and is said so.
  p().pattern_entry.set_text("trip_#.jpg");
  EXPECT_EQ(status_text(), "Each name keeps its own extension: the .jpg at the end of the pattern doubles it.");
  std::string labels;
  // Row 0 was unchecked above and keeps its name, so number 1 goes to the other row; joining the
  // labels spares the test from knowing which file that is.
  for (const std::string& m : markups()) labels += m;
  EXPECT_NE(labels.find("trip_1.jpg.jpg"), std::string::npos) << labels;
  p().pattern_entry.set_text("trip_#");
  EXPECT_EQ(status_text(), "2 photos");
}

TEST_F(RenameWindowTest, TwoBatchesThenTwoUndos) {
  TempDir dir;
  for (const char* n : {"x.jpg", "y.jpg"}) write_image(dir / n);
  for (const char* n : {"x.jpg", "y.jpg"}) write_file(dir / (std::string(n) + ".tag"), n);
  load(dir.str());
  const std::string x = read_file(dir / "x.jpg"), y = read_file(dir / "y.jpg");
  p().pattern_entry.set_text("one_#");
  apply();
  WAIT_FOR(load_finished());
  p().pattern_entry.set_text("two_#");
  apply();
  WAIT_FOR(load_finished());
  EXPECT_EQ(p().undo_stack.size(), 2u);
  // An undo takes back one step, so the names of the first batch return, not the original ones,
  // and the button stays sensitive for the step that is left.
  undo();
  WAIT_FOR(load_finished());
  EXPECT_TRUE(p().undo_button.get_sensitive());
  EXPECT_TRUE(files_in(dir).count("one_1.jpg"));
  undo();
  WAIT_FOR(load_finished());
  EXPECT_FALSE(p().undo_button.get_sensitive());
  EXPECT_EQ(read_file(dir / "x.jpg"), x);
  EXPECT_EQ(read_file(dir / "y.jpg"), y);
  EXPECT_EQ(status_text(), "Undo Finished.");  // no older message stays behind
  const auto before = files_in(dir);
  undo();  // nothing left: nothing happens
  EXPECT_EQ(files_in(dir), before);
}

TEST_F(RenameWindowTest, UndoAfterAnotherFolderWasOpened) {
  TempDir first, second;
  write_image(first / "a.jpg");
  write_image(second / "b.jpg");
  load(first.str());
  apply();
  WAIT_FOR(load_finished());
  // Opening another folder keeps the undo stack: the step still leads back to the files in the
  // first folder, although the rows now belong to the second.
  load(second.str());
  undo();
  WAIT_FOR(load_finished());
  EXPECT_EQ(files_in(first), (std::set<std::string>{"a.jpg"}));
  EXPECT_EQ(filenames(), (std::vector<std::string>{"b.jpg"}));  // the open folder reloaded
}

TEST_F(RenameWindowTest, UndoKeepsWhatCannotGoBack) {
  TempDir dir;
  for (const char* n : {"a.jpg", "b.jpg"}) write_image(dir / n);
  p().sort_combo.set_active(1);
  load(dir.str());
  apply();
  WAIT_FOR(load_finished());
  // A foreign file now holds the name that image_001.jpg has to go back to. The undo must not
  // overwrite it, and must still move image_002.jpg back to b.jpg.
  write_file(dir / "a.jpg", "outsider");
  undo();
  WAIT_FOR(load_finished());
  EXPECT_EQ(read_file(dir / "a.jpg"), "outsider");
  EXPECT_TRUE(files_in(dir).count("image_001.jpg"));
  EXPECT_TRUE(files_in(dir).count("b.jpg"));
  EXPECT_NE(status_text().find("1 file could not be moved back"), std::string::npos) << status_text();
  // The step stays on the stack for the file that could not go back, so a second undo can finish
  // the work once the name is free.
  ASSERT_EQ(p().undo_stack.size(), 1u);
  EXPECT_TRUE(p().undo_button.get_sensitive());
  fs::remove(dir / "a.jpg");
  undo();
  WAIT_FOR(load_finished());
  EXPECT_EQ(files_in(dir), (std::set<std::string>{"a.jpg", "b.jpg"}));
  EXPECT_FALSE(p().undo_button.get_sensitive());
}

TEST_F(RenameWindowTest, FailureInTheMiddleKeepsTheWayBack) {
  TempDir dir;
  for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) write_image(dir / n);
  p().sort_combo.set_active(1);
  load(dir.str());
  // An immutable file cannot be renamed even by its owner, which makes the second of three renames
  // fail. Setting the flag takes privileges and a file system that supports it, hence the skip.
  Immutable stuck(dir / "b.jpg");
  if (!stuck.ok) GTEST_SKIP() << "chattr +i is not available on this file system";
  apply();
  // The failure does not stop the batch or shift the numbers: c.jpg still becomes image_003.jpg,
  // as its label said, and image_002.jpg stays unused.
  EXPECT_EQ(files_in(dir), (std::set<std::string>{"image_001.jpg", "b.jpg", "image_003.jpg"}));
  EXPECT_NE(status_text().find("1 image could not be renamed"), std::string::npos) << status_text();
  EXPECT_NE(status_text().find("b.jpg"), std::string::npos);
  ASSERT_EQ(p().undo_stack.size(), 1u);
  // Just the two renames that were done are recorded, so the undo has nothing to try for b.jpg.
  EXPECT_EQ(p().undo_stack.top().actions.size(), 2u);
  WAIT_FOR(load_finished());
  EXPECT_EQ(rows().size(), 3u);  // reloaded
  undo();
  WAIT_FOR(load_finished());
  EXPECT_EQ(files_in(dir), (std::set<std::string>{"a.jpg", "b.jpg", "c.jpg"}));
}

TEST_F(RenameWindowTest, NamesThatAreNotNamesAreMarkedAndLeftAlone) {
  TempDir dir;
  // The images sit one level down so that a name starting with ../ would land in a folder the test
  // can list; below, that parent must still hold nothing but sub.
  const std::string sub = dir / "sub";
  fs::create_directory(sub);
  for (const char* n : {"a.jpg", "b.jpg"}) write_image(sub + "/" + n);
  p().sort_combo.set_active(1);
  load(sub);
  p().pattern_entry.set_text("../up_#");
  EXPECT_NE(row(0).markup.find(">NOT A NAME: ../up_1.jpg<"), std::string::npos) << row(0).markup;
  EXPECT_EQ(status_text(), "2 new names are not file names; those images keep theirs");
  apply();
  EXPECT_EQ(names_in(sub), (std::set<std::string>{"a.jpg", "b.jpg"}));
  EXPECT_EQ(names_in(dir.str()), (std::set<std::string>{"sub"}));
  EXPECT_EQ(status_text(),
            "2 images could not be renamed. \u201ca.jpg\u201d: \u201c../up_1.jpg\u201d is not a file name.");
  WAIT_FOR(load_finished());
  // A name the folder will not list again is marked, and applied.
  p().mode_combo.set_active(1);
  // The replacement works on the whole name with its extension, whereas a pattern leaves the
  // extension alone. That is how a.jpg can become a.txt here.
  p().find_entry.set_text(".jpg");
  p().replace_entry.set_text(".txt");
  EXPECT_NE(row(0).markup.find(">NOT LISTED NEXT TIME: a.txt<"), std::string::npos) << row(0).markup;
  apply();
  EXPECT_EQ(names_in(sub), (std::set<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(status_text(), "Rename Finished.");
}

TEST_F(RenameWindowTest, ApplyWaitsUntilTheWholeFolderIsIn) {
  TempDir dir;
  for (int i = 0; i < 60; ++i) write_jpeg(dir / ("p" + std::to_string(100 + i) + ".jpg"), {.width = 400, .height = 300});
  const auto before = files_in(dir);
  // Returns while the images are still coming in, so the calls below meet an unfinished load.
  w().start_loading_folder(dir.str());
  EXPECT_FALSE(p().apply_button.get_sensitive());
  // The insensitive button does not stop this call, so the batch itself has to refuse: no file is
  // renamed and no undo step is pushed.
  apply();  // Return pressed before the load is over
  EXPECT_EQ(files_in(dir), before);
  EXPECT_EQ(status_text(), "The folder is still loading: renaming can start when every image is in.");
  EXPECT_TRUE(p().undo_stack.empty());
  WAIT_FOR(load_finished());
  EXPECT_TRUE(p().apply_button.get_sensitive());
  apply();
  EXPECT_EQ(status_text(), "Rename Finished.");
  EXPECT_EQ(files_in(dir).count("image_060.jpg"), 1u);
}

TEST_F(RenameWindowTest, CachedThumbnailsFollowABatchAndItsUndo) {
  TempDir dir;
  for (const char* n : {"a.jpg", "b.jpg"}) write_jpeg(dir / n, {.width = 600, .height = 400});
  p().sort_combo.set_active(1);
  load(dir.str());
  // The cache path is derived from the file's URI, so a renamed file needs its entry under a new
  // path.
  const auto entry = [&](const char* name) { return cached_thumbnail_path(thumbnail_uri(dir / name), 256); };
  // The load made the desktop's thumbnails of its size.
  for (const char* n : {"a.jpg", "b.jpg"}) EXPECT_TRUE(fs::exists(entry(n))) << n;
  p().pattern_entry.set_text("trip_#");
  apply();
  // The wait covers the cache entry as well as the load, so the test does not depend on which of
  // them is done first.
  WAIT_FOR(load_finished() && fs::exists(entry("trip_2.jpg")));
  EXPECT_FALSE(fs::exists(entry("a.jpg")));
  undo();
  WAIT_FOR(load_finished() && fs::exists(entry("a.jpg")) && fs::exists(entry("b.jpg")));
  EXPECT_FALSE(fs::exists(entry("trip_1.jpg")));
}

TEST_F(RenameWindowTest, FilesSwappedBehindTheWindowKeepTheirNamesAndAreNamed) {
  TempDir dir;
  write_image(dir / "a.jpg");
  // Its size differs from that of a.jpg, so the two files differ in content and the swap is a real
  // change.
  write_jpeg(dir / "b.jpg", {.width = 300, .height = 200});
  write_image(dir / "c.jpg");
  p().sort_combo.set_active(1);
  load(dir.str());
  // Another program swaps a and b after the load.
  swap_files(dir, "a.jpg", "b.jpg");
  const std::string a = read_file(dir / "a.jpg"), b = read_file(dir / "b.jpg"), c = read_file(dir / "c.jpg");
  // Applied straight after the swap, before the main loop could bring news of it, so the batch
  // itself has to find that a and b are not the files it showed.
  apply();
  EXPECT_EQ(status_text(), "2 images could not be renamed. \u201ca.jpg\u201d changed on the disk since it was shown: "
                           "it keeps its name.")
      << status_text();
  // The refused files keep their numbers reserved: c.jpg becomes image_003.jpg, not image_001.jpg.
  EXPECT_EQ(files_in(dir), (std::set<std::string>{"a.jpg", "b.jpg", "image_003.jpg"}));
  EXPECT_EQ(read_file(dir / "a.jpg"), a);
  EXPECT_EQ(read_file(dir / "b.jpg"), b);
  EXPECT_EQ(read_file(dir / "image_003.jpg"), c);
}

// Another program changes the folder after the load: once it rests, the
// window shows it as it is, and a batch renames what is there.
TEST_F(RenameWindowTest, WhatAnotherProgramDoesToTheFolderShows) {
  TempDir dir;
  write_image(dir / "a.jpg");
  write_jpeg(dir / "b.jpg", {.width = 300, .height = 200});
  write_image(dir / "c.jpg");
  p().sort_combo.set_active(1);
  load(dir.str());
  // Makes the wait below mean something: the size can show up in row 0 only after the swap has
  // been read.
  ASSERT_EQ(row(0).info.find("300x200"), std::string::npos) << row(0).info;
  // A file manager swaps a and b, deletes c, and a card reader adds d.
  swap_files(dir, "a.jpg", "b.jpg");
  fs::remove(dir / "c.jpg");
  write_image(dir / "d.jpg");
  WAIT_FOR(filenames() == (std::vector<std::string>{"a.jpg", "b.jpg", "d.jpg"}) &&
           row(0).info.find("300x200") != std::string::npos);
  // The rows now describe the swapped files, so the same kind of swap that blocks a batch in the
  // test above does not block this one.
  apply();
  EXPECT_EQ(status_text(), "Rename Finished.");
  EXPECT_EQ(files_in(dir), (std::set<std::string>{"image_001.jpg", "image_002.jpg", "image_003.jpg"}));
  // Its own batch changed the folder too: after the watch's pause the rows
  // are still the batch's.
  run_until([] { return false; }, std::chrono::seconds(1));
  // The condition of the wait above is never true, so it runs the main loop for the full second
  // and gives a late reload the time to do harm.
  EXPECT_EQ(filenames(), (std::vector<std::string>{"image_001.jpg", "image_002.jpg", "image_003.jpg"}));
  EXPECT_EQ(status_text(), "Rename Finished.");
}
