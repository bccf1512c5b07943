// The undo history outlives the window: batches undone in a window opened
// later, a batch cut short reported and undone, a journal that cannot be
// written reported.
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>

#include "journal/rename_journal.h"
#include "renaming/batch.h"
#include "support/naming_settings.h"
#include "window/window_fixture.h"

namespace fs = std::filesystem;

namespace {

// Maps each name to its file's bytes, so that comparing two snapshots also notices two images that
// swapped names, which a comparison of names alone would pass.
std::map<std::string, std::string> contents(const TempDir& dir) {
  std::map<std::string, std::string> out;
  for (const std::string& n : names_in(dir.str())) out[n] = read_file(dir / n);
  return out;
}

using JournalWindowTest = WindowTest;

}  // namespace

TEST_F(JournalWindowTest, BatchesAreUndoneInAWindowOpenedLater) {
  TempDir dir;
  for (const char* n : {"b.jpg", "a.jpg", "c.png"}) write_image(dir / n);
  const auto before = contents(dir);
  p().sort_combo.set_active(1);
  load(dir.str());
  apply();
  WAIT_FOR(load_finished());
  p().pattern_entry.set_text("trip_#");
  apply();
  WAIT_FOR(load_finished());
  EXPECT_EQ(names_in(dir.str()), (std::set<std::string>{"trip_1.jpg", "trip_2.jpg", "trip_3.png"}));
  window = std::make_unique<RenamerWindow>();  // closed, and started again
  EXPECT_FALSE(p().undo_button.get_sensitive());
  load(dir.str());
  EXPECT_TRUE(p().undo_button.get_sensitive());
  EXPECT_EQ(status_text(), "3 photos");
  undo();
  WAIT_FOR(load_finished());
  EXPECT_EQ(names_in(dir.str()), (std::set<std::string>{"image_001.jpg", "image_002.jpg", "image_003.png"}));
  undo();
  WAIT_FOR(load_finished());
  EXPECT_EQ(contents(dir), before);
  EXPECT_EQ(status_text(), "Undo Finished.");
  EXPECT_FALSE(p().undo_button.get_sensitive());
}

TEST_F(JournalWindowTest, ABatchCutShortIsReportedWhenTheFolderOpensAndUndone) {
  TempDir dir;
  std::vector<BatchRow> rows;
  for (const char* n : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}) {
    write_image(dir / n);
    rows.push_back({dir / n, n, true});
  }
  const auto before = contents(dir);
  {
    // A program that dies in the middle of its batch.
    RenameJournal journal;
    journal.open(dir.str());
    int renames = 0;
    EXPECT_ANY_THROW(rename_batch(rows, pattern_settings("n_#"), &journal, [&](const std::string&) {
      if (renames++ == 3) throw std::runtime_error("killed");
    }));
  }
  load(dir.str());
  EXPECT_EQ(status_text(),
            "A batch in this folder was interrupted: 3 of 5 images were renamed. Undo brings them back.");
  EXPECT_TRUE(p().undo_button.get_sensitive());
  undo();
  WAIT_FOR(load_finished());
  EXPECT_EQ(contents(dir), before);
  EXPECT_EQ(status_text(), "Undo Finished.");
}

TEST_F(JournalWindowTest, AJournalThatCannotBeWrittenIsReportedAndTheBatchRuns) {
  const std::string saved = getenv("XDG_STATE_HOME");
  TempDir state, dir;
  write_file(state / "file", "");  // a folder cannot be made inside a file, even as root
  setenv("XDG_STATE_HOME", (state / "file").c_str(), 1);
  write_image(dir / "a.jpg");
  load(dir.str());
  // Said when the folder opens, before any batch.
  EXPECT_EQ(status_text().rfind("The way back cannot be kept for this folder (", 0), 0u) << status_text();
  apply();
  setenv("XDG_STATE_HOME", saved.c_str(), 1);
  EXPECT_EQ(names_in(dir.str()), (std::set<std::string>{"image_001.jpg"}));
  EXPECT_EQ(status_text().rfind("Rename Finished. This batch cannot be undone after the window closes: ", 0), 0u)
      << status_text();
  WAIT_FOR(load_finished());
  undo();  // while the window lives, it can
  WAIT_FOR(load_finished());
  EXPECT_EQ(names_in(dir.str()), (std::set<std::string>{"a.jpg"}));
}

// The camera's names outlive every batch, undo and restart: {orig} and
// {camnum} read them, and Restore Camera Names brings them back in one step.
TEST_F(JournalWindowTest, TheCamerasNamesOutliveBatchesAndComeBackInOneStep) {
  TempDir dir;
  write_jpeg(dir / "IMG_0042.JPG", {.exif_original = "2024:07:04 10:00:00"});
  write_file(dir / "IMG_0042.CR2", "raw of 42");
  write_jpeg(dir / "IMG_0107.JPG", {.exif_original = "2024:07:04 11:00:00"});
  const auto before = contents(dir);
  p().sort_combo.set_active(2);
  load(dir.str());
  for (const char* pattern : {"a_###", "b_###", "{date}_{camnum}"}) {
    p().pattern_entry.set_text(pattern);
    apply();
    WAIT_FOR(load_finished());
  }
  EXPECT_EQ(names_in(dir.str()), (std::set<std::string>{"2024-07-04_0042.JPG", "2024-07-04_0042.CR2",
                                                         "2024-07-04_0107.JPG"}));
  window = std::make_unique<RenamerWindow>();  // closed, and started again
  load(dir.str());
  p().pattern_entry.set_text("{orig}_x");
  EXPECT_EQ(label_name(row(0).markup), "IMG_0042_x.JPG");
  EXPECT_EQ(label_name(row(1).markup), "IMG_0107_x.JPG");
  // One batch gives every photo and its companions their camera's names.
  const std::size_t steps = p().undo_stack.size();
  p().name_menu_entries();
  EXPECT_EQ(p().restore_names_item.get_label(), "Restore the Camera Names of 2 Checked Photos");
  restore_names();
  WAIT_FOR(load_finished());
  EXPECT_EQ(contents(dir), before);
  EXPECT_EQ(p().undo_stack.size(), steps + 1);
  p().name_menu_entries();
  EXPECT_FALSE(p().restore_names_item.get_sensitive());  // nothing left to restore
  // Undo puts the third batch's names back, and they still know their camera's.
  undo();
  WAIT_FOR(load_finished());
  EXPECT_EQ(names_in(dir.str()), (std::set<std::string>{"2024-07-04_0042.JPG", "2024-07-04_0042.CR2",
                                                         "2024-07-04_0107.JPG"}));
  p().pattern_entry.set_text("{camnum:6}");
  EXPECT_EQ(label_name(row(0).markup), "000042.JPG");
}
