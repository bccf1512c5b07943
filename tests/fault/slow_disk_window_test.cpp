// The window over a disk whose renames are slow, fail or lie: the batch
// runs while the window answers, shows how far it has come, stops after a
// photo when asked (by Cancel, Escape or closing the window), and names
// every failure; Undo brings back whatever moved.
#include <cerrno>
#include <filesystem>
#include <map>
#include <set>

#include "journal/rename_journal.h"
#include "support/fault_control.h"
#include "window/window_fixture.h"

namespace fs = std::filesystem;

namespace {

class SlowDisk : public WindowTest {
protected:
  void SetUp() override {
    if (!faults().loaded()) GTEST_SKIP() << "the fault shim is not preloaded";
    WindowTest::SetUp();
    // photo_00 … photo_29, every third with a RAW beside it.
    for (int i = 0; i < 30; ++i) {
      const std::string stem = "photo_" + std::string(i < 10 ? "0" : "") + std::to_string(i);
      write_image(dir / (stem + ".jpg"));
      if (i % 3 == 0) write_file(dir / (stem + ".CR2"), stem);
    }
    before = names_in(dir.str());
    p().pattern_entry.set_text("trip_##");
  }
  void TearDown() override {
    faults().clear();
    WindowTest::TearDown();
  }

  std::string progress_text() { return p().progress_bar.get_text(); }

  // Each photo is under its old names or wholly under its new ones.
  void expect_every_photo_whole(int renamed) {
    const std::set<std::string> now = names_in(dir.str());
    int moved = 0;
    for (int i = 0; i < 30; ++i) {
      const std::string old = "photo_" + std::string(i < 10 ? "0" : "") + std::to_string(i);
      const std::string fresh = "trip_" + std::string(i + 1 < 10 ? "0" : "") + std::to_string(i + 1);
      const bool at_new = now.count(fresh + ".jpg") > 0;
      EXPECT_TRUE(at_new != (now.count(old + ".jpg") > 0)) << old;
      if (i % 3 == 0) {
        EXPECT_TRUE(now.count((at_new ? fresh : old) + ".CR2")) << old << " lost its RAW";
      }
      moved += at_new;
    }
    EXPECT_EQ(moved, renamed);
    for (const std::string& n : now) EXPECT_NE(n.rfind(".quillmark-", 0), 0u) << n;
  }

  FaultScope scope;
  TempDir dir;
  std::set<std::string> before;
};

// The number in "Cancelled: 7 of 30 renamed."
int cancelled_count(const std::string& status) {
  int renamed = -1, total = -1;
  if (std::sscanf(status.c_str(), "Cancelled: %d of %d renamed.", &renamed, &total) != 2 || total != 30) return -1;
  return renamed;
}

}  // namespace

TEST_F(SlowDisk, TheWindowAnswersDuringABatchAndEscapeStopsItAfterAPhoto) {
  load(dir.str());
  w().show();
  WAIT_FOR(w().get_mapped());
  p().sort_combo.set_active(1);  // by name: the same order
  drain_main_loop();
  faults().rename_slow("/photo_", 60);
  w().on_rename_execute();
  EXPECT_TRUE(p().working());
  // What would change the plan waits; the zoom does not.
  EXPECT_FALSE(p().apply_button.is_sensitive());
  EXPECT_FALSE(p().pattern_entry.is_sensitive());
  EXPECT_FALSE(p().sort_combo.is_sensitive());
  EXPECT_TRUE(p().zoom_scale.is_sensitive());
  w().on_cell_toggled("0");
  EXPECT_TRUE(row(0).selected) << "a check box changed under a running batch";
  w().on_grid_drag_begin();
  EXPECT_EQ(p().sort_combo.get_active_row_number(), 1) << "a drag changed the order under a running batch";
  // Progress shows, named and counted, and only goes forward.
  WAIT_FOR(p().progress_bar.get_visible() && p().cancel_button.get_visible());
  double last = 0;
  WAIT_FOR(([&] {
    const double now = p().progress_bar.get_fraction();
    EXPECT_GE(now, last);
    last = now;
    return now >= 0.2;
  }()));
  EXPECT_EQ(status_text().rfind("Moving \u201cphoto_", 0), 0u) << status_text();
  EXPECT_NE(progress_text().find(" of 30"), std::string::npos) << progress_text();
  p().zoom_scale.set_value(p().zoom_scale.get_value() + 50);  // answered while the batch runs
  drain_main_loop();
  EXPECT_TRUE(p().working());
  ASSERT_TRUE(send_key(w(), GDK_KEY_Escape));
  wait_for_work();
  const int renamed = cancelled_count(status_text());
  ASSERT_GT(renamed, 0) << status_text();
  EXPECT_LT(renamed, 30);
  expect_every_photo_whole(renamed);
  EXPECT_FALSE(p().progress_bar.get_visible());
  EXPECT_FALSE(p().cancel_button.get_visible());
  EXPECT_TRUE(p().pattern_entry.is_sensitive());
  faults().clear();
  WAIT_FOR(load_finished());
  undo();
  EXPECT_EQ(status_text(), "Undo Finished.");
  EXPECT_EQ(names_in(dir.str()), before);
}

TEST_F(SlowDisk, ClosingDuringABatchAsksAndStopsAfterThisPhotoThenTheNextRunUndoesIt) {
  load(dir.str());
  w().show();
  WAIT_FOR(w().get_mapped());
  faults().rename_slow("/photo_", 60);
  w().on_rename_execute();
  WAIT_FOR(p().progress_bar.get_visible() && p().progress_bar.get_fraction() >= 0.2);
  int asked = 0;
  {
    DialogResponder stop([&](GtkWidget* d) {
      char* text = nullptr;
      g_object_get(d, "text", &text, nullptr);
      EXPECT_STREQ(text, "Stop renaming?");
      g_free(text);
      ++asked;
      gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_ACCEPT);
    });
    w().close();
    WAIT_FOR(stop.seen());
  }
  // A second request while it stops is not asked again, and changes nothing.
  w().close();
  wait_for_work();
  EXPECT_EQ(asked, 1);
  WAIT_FOR(!w().get_visible());
  const int renamed = cancelled_count(status_text());
  ASSERT_GT(renamed, 0) << status_text();
  EXPECT_LT(renamed, 30);
  expect_every_photo_whole(renamed);
  faults().clear();
  // The next run offers Undo of what was done, and it brings all back.
  window = std::make_unique<RenamerWindow>();
  load(dir.str());
  ASSERT_EQ(p().undo_stack.size(), 1u);
  undo();
  EXPECT_EQ(status_text(), "Undo Finished.");
  EXPECT_EQ(names_in(dir.str()), before);
}

TEST_F(SlowDisk, KeepRenamingLetsTheBatchEndAndTheWindowStays) {
  load(dir.str());
  w().show();
  WAIT_FOR(w().get_mapped());
  faults().rename_slow("/photo_", 20);
  w().on_rename_execute();
  WAIT_FOR(p().progress_bar.get_visible());
  {
    DialogResponder keep([](GtkWidget* d) { gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_CANCEL); });
    w().close();
    WAIT_FOR(keep.seen());
  }
  wait_for_work();
  EXPECT_EQ(status_text(), "Rename Finished.");
  EXPECT_TRUE(w().get_visible());
  expect_every_photo_whole(30);
}

TEST_F(SlowDisk, EveryFailedPhotoIsNamedUnderDetailsAndARenameTheDiskOnlyClaimedIsNotCounted) {
  load(dir.str());
  faults().rename("/photo_04.jpg", "", EIO, 0);
  faults().rename("/photo_17.jpg", "", EIO, 0);
  faults().rename_lies("/trip_10.jpg");  // photo_09's: answered done, left as it was
  apply();
  EXPECT_EQ(status_text().rfind("3 images could not be renamed. ", 0), 0u) << status_text();
  EXPECT_TRUE(p().details_button.get_visible());
  ASSERT_EQ(p().report_details.size(), 3u);
  const auto listed = [&](const std::string& start) {
    for (const std::string& line : p().report_details)
      if (line.rfind(start, 0) == 0) return true;
    return false;
  };
  EXPECT_TRUE(listed("\u201cphoto_04.jpg\u201d: "));
  EXPECT_TRUE(listed("\u201cphoto_17.jpg\u201d: "));
  // Its RAW did move, and went back: the photo stays whole.
  EXPECT_TRUE(listed("\u201cphoto_09.jpg\u201d and its companion files keep their names: \u201cphoto_09.jpg\u201d: "
                     "the disk reported it renamed, but it kept its name"));
  const std::set<std::string> now = names_in(dir.str());
  for (const char* kept : {"photo_04.jpg", "photo_09.jpg", "photo_09.CR2", "photo_17.jpg"})
    EXPECT_TRUE(now.count(kept)) << kept;
  EXPECT_EQ(now.count("trip_01.jpg") + now.count("trip_30.jpg"), 2u);
  // Neither Undo nor the journal claims the photo that did not move.
  ASSERT_EQ(p().undo_stack.size(), 1u);
  for (const RenameAction& a : p().undo_stack.top().actions)
    EXPECT_NE(fs::path(a.old_path).filename(), "photo_09.jpg");
  RenameJournal journal;
  journal.open(dir.str());
  int claimed = 0;
  for (const RenameAction& a : journal.load_step(dir.str(), p().undo_stack.top().journal_id).actions) {
    if (a.new_path == a.old_path) continue;
    ++claimed;
    EXPECT_NE(fs::path(a.old_path).filename(), "photo_09.jpg");
    EXPECT_NE(fs::path(a.old_path).filename(), "photo_09.CR2");
  }
  EXPECT_EQ(claimed, 27 + 9);  // the 27 photos renamed and their 9 RAWs
  faults().clear();
  WAIT_FOR(load_finished());
  EXPECT_TRUE(p().details_button.get_visible()) << "the report and its details stay after the reload";
  p().pattern_entry.set_text("other_##");
  EXPECT_FALSE(p().details_button.get_visible()) << "a change retires the report and its details";
  undo();
  EXPECT_EQ(names_in(dir.str()), before);
}

TEST_F(SlowDisk, AnUndoRightAfterABatchWaitsForNoThumbnailStillMoving) {
  load(dir.str());
  // Every read of a cached thumbnail blocks, as on a disk that stopped
  // answering: the thumbnails of the batch cannot move.
  faults().hang_open(".png");
  apply();
  EXPECT_EQ(status_text(), "Rename Finished.");
  WAIT_FOR(faults().hanging() > 0);
  undo();
  EXPECT_EQ(status_text(), "Undo Finished.");
  EXPECT_EQ(names_in(dir.str()), before);
}

TEST_F(SlowDisk, ALongTrashShowsItsProgressStopsOnCancelAndUndoBringsBackWhatWent) {
  load(dir.str());
  w().show();
  WAIT_FOR(w().get_mapped());
  faults().rename_slow("/photo_", 40);
  {
    DialogResponder yes([](GtkWidget* d) { gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_YES); });
    w().on_delete_selected();
  }
  WAIT_FOR(p().cancel_button.get_visible() && p().progress_bar.get_fraction() >= 0.2);
  p().cancel_button.clicked();
  wait_for_work();
  int went = -1;
  ASSERT_EQ(std::sscanf(status_text().c_str(), "Cancelled: Moved %d images to the trash.", &went), 1) << status_text();
  EXPECT_GT(went, 0);
  EXPECT_LT(went, 30);
  EXPECT_EQ(rows().size(), 30u - static_cast<std::size_t>(went));
  int jpegs = 0;
  for (const std::string& n : names_in(dir.str())) jpegs += n.size() > 4 && n.substr(n.size() - 4) == ".jpg";
  EXPECT_EQ(jpegs, 30 - went);
  faults().clear();
  undo();
  EXPECT_EQ(status_text().rfind("Brought back ", 0), 0u) << status_text();
  EXPECT_EQ(names_in(dir.str()), before);
}
