// The rename journal: batches undone after the journal was closed, batches
// cut short undone by inode, damaged and unwritable journals.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <optional>
#include <stdexcept>

#include "actions/trash_restore.h"
#include "support/immutable.h"
#include "journal/rename_journal.h"
#include "renaming/batch.h"
#include "names/file_identity.h"
#include "renaming/undo_renames.h"
#include "support/fuse_mount.h"
#include "support/image_fixtures.h"
#include "support/naming_settings.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Each test keeps its journals in a state folder of its own.
class JournalTest : public ::testing::Test {
protected:

  // Builds a batch from what the folder holds now. names_in gives a sorted set, so the rows come
  // in name order and "a_#" turns photo_100.jpg into a_1.jpg, photo_101.jpg into a_2.jpg and so
  // on.
  std::vector<BatchRow> rows(const std::string& dir) {
    std::vector<BatchRow> out;
    for (const std::string& n : names_in(dir)) out.push_back({dir + "/" + n, n, true});
    return out;
  }

  // Numbers start at 100 so that name order is also number order: with count 4 the names run from
  // photo_100.jpg to photo_103.jpg. Each file holds its own first name, so a file that comes back
  // under the wrong name shows in its content. Called again after a batch, it adds new files
  // beside the renamed ones.
  static void fill(const std::string& dir, int count) {
    for (int i = 0; i < count; ++i) {
      const std::string name = "photo_" + std::to_string(100 + i) + ".jpg";
      write_file(dir + "/" + name, "content of " + name);
    }
  }

  // Maps each name to what the file holds. Comparing two such maps shows that each photo has its
  // own name back; comparing the names alone would miss two photos that changed places.
  static std::map<std::string, std::string> contents(const std::string& dir) {
    std::map<std::string, std::string> out;
    for (const std::string& n : names_in(dir)) out[n] = read_file(dir + "/" + n);
    return out;
  }

  // Undoes the history's steps newest first, as the window does.
  static void undo_all(RenameJournal& journal, const std::string& dir, std::vector<UndoStep> steps) {
    // The newest step goes first because a later batch started from the names an earlier one gave:
    // b_1.jpg has to become a_1.jpg before a_1.jpg can become photo_100.jpg.
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
      // A lazy step from open() carries its id but no actions, so it is loaded here; undoing it as
      // it stands would have no files to move.
      const UndoStep step = it->lazy ? journal.load_step(dir, it->journal_id) : *it;
      journal.begin_undo(dir, it->journal_id);
      UndoOutcome out = undo_renames(step, &journal);
      EXPECT_EQ(out.failures, 0) << out.first_failure;
      // True when the undo kept no action, that is when nothing of the step is left to try again.
      // The undo is ended before the loop begins the next one.
      journal.end_undo(out.kept.actions.empty());
    }
  }

  // Finds the journal by its extension, which passes over side files and copies whose names end in
  // something else, such as ".sqlite.damaged". It returns the first match, so it suits tests with
  // a single journal in the state folder, and an empty string if there is none.
  std::string journal_file() {
    for (const auto& e : fs::directory_iterator(state / "quillmark"))
      if (e.path().extension() == ".sqlite") return e.path().string();
    return {};
  }

  // Must stay declared before state, which is a reference into it: members are initialised in the
  // order they are declared.
  StateHome home;
  TempDir& state = home.state;
};

// Thrown from the callback of rename_batch to stop a batch halfway. It has a type of its own so
// that EXPECT_THROW does not take some other runtime_error for the planned stop.
struct CutShort : std::runtime_error {
  CutShort() : std::runtime_error("cut short") {}
};

}  // namespace

TEST_F(JournalTest, TwoBatchesAreUndoneAfterTheJournalWasClosed) {
  TempDir dir;
  fill(dir.str(), 4);
  const auto before = contents(dir.str());
  {
    RenameJournal journal;
    EXPECT_TRUE(journal.open(dir.str()).steps.empty());
    EXPECT_TRUE(rename_batch(rows(dir.str()), pattern_settings("a_#"), &journal).logged) << journal.failure();
    // The second batch renames what the first one left, so a photo goes from photo_100.jpg over
    // a_1.jpg to b_1.jpg, and the undo has to take both steps back.
    EXPECT_TRUE(rename_batch(rows(dir.str()), pattern_settings("b_#"), &journal).logged) << journal.failure();
  }
  EXPECT_EQ(names_in(dir.str()), (std::set<std::string>{"b_1.jpg", "b_2.jpg", "b_3.jpg", "b_4.jpg"}));
  // A new object after the first one was destroyed: the history it gives can come only from the
  // file on disk.
  RenameJournal journal;
  JournalHistory history = journal.open(dir.str());
  EXPECT_FALSE(history.interrupted);
  // ASSERT and not EXPECT, because the next lines index steps[1].
  ASSERT_EQ(history.steps.size(), 2u);
  EXPECT_TRUE(history.steps[1].lazy);  // read when undone, not when the folder opens
  EXPECT_TRUE(history.steps[1].actions.empty());
  EXPECT_EQ(journal.load_step(dir.str(), history.steps[1].journal_id).actions.size(), 4u);
  undo_all(journal, dir.str(), history.steps);
  EXPECT_EQ(contents(dir.str()), before);
  EXPECT_TRUE(RenameJournal().open(dir.str()).steps.empty());  // nothing left to undo
  // The journal is the user's alone, and kept outside the photo folder.
  struct stat st {};
  ASSERT_EQ(::stat(journal_file().c_str(), &st), 0);
  // The mask leaves out the file type bits that stat also puts into st_mode.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((state / "quillmark").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Four photos went in and four names are listed, so no journal file was left among them.
  EXPECT_EQ(names_in(dir.str()).size(), 4u);
}

TEST_F(JournalTest, ClockOffsetsLastWithTheFolderAndEachBatchRecordsThoseItNamedBy) {
  TempDir dir;
  fill(dir.str(), 2);
  // The parts of a key are joined by the byte 0x1f. The literals are split after it because a hex
  // escape takes in every hex digit that follows: "\x1f" written together with "Canon" would
  // swallow the "Ca", and together with "1234" the whole number.
  const std::vector<std::pair<std::string, long long>> fast{{"Canon\x1f" "Canon EOS R5\x1f" "1234", -4320}},
      both{{"Canon\x1f" "Canon EOS R5\x1f" "1234", -4320}, {"NIKON\x1f" "Z 6\x1f", 300}};
  // Declared outside the block, since the ids are needed after the journal that gave them is
  // closed.
  long long first = 0, second = 0;
  {
    RenameJournal journal;
    journal.open(dir.str());
    // The offsets are kept before the batch runs, so that its step records them. The second batch
    // runs after the set has grown and must record the larger one, while the first step keeps what
    // it had.
    ASSERT_TRUE(journal.keep_clock_offsets(dir.str(), fast)) << journal.failure();
    ASSERT_TRUE(rename_batch(rows(dir.str()), pattern_settings("a_#"), &journal).logged);
    // Read before the next batch starts, while the current step is still the one just run.
    first = journal.current_step();
    ASSERT_TRUE(journal.keep_clock_offsets(dir.str(), both));
    ASSERT_TRUE(rename_batch(rows(dir.str()), pattern_settings("b_#"), &journal).logged);
    second = journal.current_step();
  }
  RenameJournal journal;
  EXPECT_EQ(journal.open(dir.str()).steps.size(), 2u);
  // The folder has the offsets kept last; the two lines below ask for those of each step by its
  // id.
  EXPECT_EQ(journal.clock_offsets(dir.str()), both);
  EXPECT_EQ(journal.step_clock_offsets(dir.str(), first), fast);
  EXPECT_EQ(journal.step_clock_offsets(dir.str(), second), both);
  // Set back to none: nothing is kept.
  ASSERT_TRUE(journal.keep_clock_offsets(dir.str(), {}));
  // Asked of a journal that was never opened on the folder: clock_offsets takes the folder itself
  // and does not need open() first.
  EXPECT_TRUE(RenameJournal().clock_offsets(dir.str()).empty());
}

TEST_F(JournalTest, ABatchCutShortIsFoundByInodeAndUndone) {
  struct Case {
    const char* what;
    std::vector<std::string> names;
    const char* pattern;
    int cut_at;  // the rename before which the program dies
    // What the history must report after the cut: files no longer under their old names, and files
    // in the batch. A file waiting under a temporary name counts as moved.
    int moved, total;
  };
  // In the first case cut_at 3 lets renames 0, 1 and 2 through, so a, b and c have moved, 3 of 5.
  // In the second, one rename to a new name goes through and the other file waits under its
  // temporary name, so both count as moved, 2 of 2.
  const std::vector<Case> cases = {
      {"in the middle of a plain batch", {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}, "n_#", 3, 3, 5},
      // p_2 waits under a temporary name for p_1 to free its place.
      {"while a file waits under a temporary name", {"p_2.jpg", "p_1.jpg"}, "p_#", 1, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::vector<BatchRow> batch;
    for (const std::string& n : c.names) {
      write_file(dir / n, "content of " + n);
      // The rows follow the order of the case and not the sorted order rows() would give: p_2 has
      // to be numbered first, so that it wants the name p_1 still holds.
      batch.push_back({dir / n, n, true});
    }
    const auto before = contents(dir.str());
    {
      RenameJournal journal;
      journal.open(dir.str());
      int renames = 0;
      EXPECT_THROW(rename_batch(batch, pattern_settings(c.pattern), &journal,
                                [&](const std::string&) {
                                  // The count is compared before it is raised, so with cut_at 3
                                  // the calls numbered 0, 1 and 2 return and the fourth throws,
                                  // before its rename is made.
                                  if (renames++ == c.cut_at) throw CutShort();
                                }),
                   CutShort);
    }
    // The first journal was destroyed without the batch having come to its end, and this one has
    // to find that out from the file.
    RenameJournal journal;
    JournalHistory history = journal.open(dir.str());
    EXPECT_TRUE(history.interrupted);
    EXPECT_EQ(history.interrupted_moved, c.moved);
    EXPECT_EQ(history.interrupted_total, c.total);
    ASSERT_EQ(history.steps.size(), 1u);
    undo_all(journal, dir.str(), history.steps);
    EXPECT_EQ(contents(dir.str()), before);
    // Once undone, the batch must not be reported as interrupted at the next start.
    EXPECT_FALSE(RenameJournal().open(dir.str()).interrupted);
  }
}

TEST_F(JournalTest, FilesChangedSinceTheBatchAreLeftAloneAndCounted) {
  TempDir dir;
  fill(dir.str(), 4);
  RenameJournal journal;
  journal.open(dir.str());
  BatchOutcome out = rename_batch(rows(dir.str()), pattern_settings("n_#"), &journal);
  // Another program: renames one, replaces one, changes one, leaves one.
  fs::rename(dir / "n_1.jpg", dir / "elsewhere.jpg");
  // Removed before it is written, so that n_2.jpg is a new file and not the old one with new
  // content. Its size differs as well, 12 bytes against 24.
  fs::remove(dir / "n_2.jpg");
  write_file(dir / "n_2.jpg", "another file");
  // The new text has 29 bytes where the photo had 24, so the change shows in the size even if both
  // writes fall within one tick of the file system's clock.
  write_file(dir / "n_3.jpg", "rewritten, longer than before");
  RenameJournal reopened;
  // at(0) throws if the history is empty, which fails the test instead of reading past the end of
  // the vector.
  UndoStep step = reopened.load_step(dir.str(), reopened.open(dir.str()).steps.at(0).journal_id);
  UndoOutcome back = undo_renames(step);
  EXPECT_EQ(back.failures, 0) << back.first_failure;
  // The two that go back are elsewhere.jpg, found although its name is no longer the one the batch
  // gave it, and the untouched n_4.jpg. The replaced n_2.jpg and the rewritten n_3.jpg stay.
  EXPECT_EQ(back.moved, 2);
  EXPECT_EQ(back.left_alone, 2);
  EXPECT_EQ(names_in(dir.str()),
            (std::set<std::string>{"photo_100.jpg", "n_2.jpg", "n_3.jpg", "photo_103.jpg"}));
  EXPECT_EQ(read_file(dir / "photo_100.jpg"), "content of photo_100.jpg");
  // The newcomer under n_2.jpg must neither be moved to photo_101.jpg nor overwritten.
  EXPECT_EQ(read_file(dir / "n_2.jpg"), "another file");
  EXPECT_EQ(undo_text(back),
            "Undo Finished. 2 files were left alone: changed, replaced or removed since the batch.");
}

TEST_F(JournalTest, AnUndoThatFindsNothingKeepsItsStep) {
  TempDir dir;
  fill(dir.str(), 2);
  // Run without a journal: the outcome carries the step itself, and undo_renames can work from
  // that alone.
  BatchOutcome out = rename_batch(rows(dir.str()), pattern_settings("n_#"));
  for (const std::string& n : names_in(dir.str())) fs::remove(dir / n);
  UndoOutcome gone = undo_renames(out.step);
  EXPECT_TRUE(gone.nothing_found);
  // Both actions are kept, so the step can be tried again if the files come back, for instance
  // from the trash.
  EXPECT_EQ(gone.kept.actions.size(), 2u);
  EXPECT_NE(undo_text(gone).find("Nothing was moved back"), std::string::npos);
  // Now the folder goes too. The same step has to report a missing folder, which is a different
  // outcome from a folder without the files, and must again keep both actions.
  fs::remove_all(dir.path());
  UndoOutcome no_folder = undo_renames(out.step);
  EXPECT_TRUE(no_folder.folder_missing);
  EXPECT_EQ(no_folder.kept.actions.size(), 2u);
  EXPECT_NE(undo_text(no_folder).find("the folder is not there any more"), std::string::npos);
}

TEST_F(JournalTest, DamagedJournalsAreReadAsFarAsTheyGoAndNeverStopABatch) {
  struct Case {
    const char* what;
    // Gets the path of this folder's journal and a second, unrelated folder, which just one of the
    // cases uses. It runs while no journal object of the test is open.
    std::function<void(const std::string& journal, const std::string& other_folder)> damage;
    bool keeps_first;  // the batch before the damage can still be undone
  };
  const std::vector<Case> cases = {
      {"garbage", [](const std::string& j, const std::string&) { write_file(j, std::string(9000, 'x')); }, false},
      {"truncated", [](const std::string& j, const std::string&) { fs::resize_file(j, 1000); }, false},
      {"another folder's",
       [](const std::string& j, const std::string& other) {
         // Makes a valid journal for the other folder in the same state folder, with one trashed
         // file in it, so that there is a sound file to put in the wrong place.
         RenameJournal theirs;
         theirs.open(other);
         theirs.record_trash(other, {{other + "/x.jpg", 1, 2}});
         // Closed before the copy, so that what it recorded is in the file that gets copied.
         theirs.close();
         // Keeps a copy of the folder's own journal under the extension ".mine", which the loop
         // below does not take for a journal.
         fs::copy_file(fs::path(j).parent_path() / fs::path(j).filename(), j + ".mine");
         for (const auto& e : fs::directory_iterator(fs::path(j).parent_path()))
           if (e.path() != j && e.path().extension() == ".sqlite") fs::copy_file(e.path(), j, fs::copy_options::overwrite_existing);
       },
       false},
      {"torn at its end", [](const std::string& j, const std::string&) {
         // A write cut off in the middle: the last bytes of the file are gone.
         fs::resize_file(j, fs::file_size(j) - 100);
       }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir, other;
    fill(dir.str(), 3);
    std::string path;
    {
      RenameJournal journal;
      journal.open(dir.str());
      rename_batch(rows(dir.str()), pattern_settings("a_#"), &journal);
      // Taken now, while the state folder holds one journal; one of the cases adds a second.
      path = journal_file();
    }
    // A second, larger batch, so that the end of the file is its records.
    fill(dir.str(), 40);
    {
      // This batch has 43 files: the three named a_1 to a_3 and the 40 new photos. Its records are
      // the ones lost when 100 bytes are cut from the end.
      RenameJournal journal;
      journal.open(dir.str());
      rename_batch(rows(dir.str()), pattern_settings("b_#"), &journal);
    }
    c.damage(path, other.str());
    RenameJournal journal;
    JournalHistory history = journal.open(dir.str());  // never a crash
    // Whatever can still be read must belong to this folder. This is what catches the other
    // folder's journal: its paths would have a different parent.
    for (const UndoStep& s : history.steps)
      for (const RenameAction& a : journal.load_step(dir.str(), s.journal_id).actions)
        EXPECT_EQ(fs::path(a.old_path).parent_path(), dir.path());
    // What open() finds in the other cases is not laid down, since those journals may be lost
    // altogether.
    if (c.keeps_first) {
      EXPECT_FALSE(history.steps.empty());
    }
    // A new batch is journaled and can be undone after a restart.
    BatchOutcome out = rename_batch(rows(dir.str()), pattern_settings("c_#"), &journal);
    EXPECT_TRUE(out.logged) << journal.failure();
    // Closed so that the next object starts from the file, as a restarted program would.
    journal.close();
    RenameJournal later;
    JournalHistory again = later.open(dir.str());
    ASSERT_FALSE(again.steps.empty());
    // The newest step is the last in the history, and "c_#" renamed each file in the folder, so
    // its actions must be as many as the names there, 43.
    EXPECT_EQ(later.load_step(dir.str(), again.steps.back().journal_id).actions.size(), names_in(dir.str()).size());
    // The next case starts with no journal, so that journal_file() cannot pick up one left from
    // this case.
    fs::remove_all(state / "quillmark");
  }
}

TEST_F(JournalTest, AJournalThatCannotBeWrittenLetsTheBatchRunAndSaysSo) {
  // An ordinary file stands where the state folder should be, so no folder can be made below it.
  // Unlike taking away write permission, this stops root as well.
  write_file(state / "not-a-folder", "");
  setenv("XDG_STATE_HOME", (state / "not-a-folder").c_str(), 1);
  TempDir dir;
  fill(dir.str(), 2);
  RenameJournal journal;
  JournalHistory history = journal.open(dir.str());
  EXPECT_TRUE(history.steps.empty());
  BatchOutcome out = rename_batch(rows(dir.str()), pattern_settings("n_#"), &journal);
  // Not being logged and having failed are separate results: the batch has no failures, and both
  // files get their new names.
  EXPECT_FALSE(out.logged);
  EXPECT_FALSE(journal.failure().empty());
  EXPECT_EQ(out.failures, 0);
  EXPECT_EQ(names_in(dir.str()), (std::set<std::string>{"n_1.jpg", "n_2.jpg"}));
  // The step in the outcome is held in memory, so the undo works without the journal.
  EXPECT_EQ(undo_renames(out.step).moved, 2);  // undoable while the window lives
}

TEST_F(JournalTest, OnlyTheNewestStepsAreKept) {
  TempDir dir;
  write_file(dir / "a.jpg", "a");
  RenameJournal journal;
  journal.open(dir.str());
  // The expected last name, n104_1.jpg, is that of a limit of 100: i runs from 0 to 104, and the
  // five oldest of the 105 batches must be gone. The number in the pattern gives the file a
  // different name in each round, so no batch is without a rename.
  for (int i = 0; i < RenameJournal::kept_steps + 5; ++i)
    rename_batch(rows(dir.str()), pattern_settings("n" + std::to_string(i) + "_#"), &journal);
  journal.close();
  JournalHistory history = RenameJournal().open(dir.str());
  ASSERT_EQ(history.steps.size(), static_cast<std::size_t>(RenameJournal::kept_steps));
  RenameJournal reader;
  // The reader was never opened on the folder: load_step finds the journal by the folder it is
  // given.
  const UndoStep newest = reader.load_step(dir.str(), history.steps.back().journal_id);
  ASSERT_EQ(newest.actions.size(), 1u);
  EXPECT_EQ(fs::path(newest.actions[0].new_path).filename(), "n104_1.jpg");
}

// The layout version a journal file says it has, or sets it when set >= 0.
static int journal_version(const std::string& path, int set = -1) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return -1;
  if (set >= 0) sqlite3_exec(db, ("PRAGMA user_version = " + std::to_string(set)).c_str(), nullptr, nullptr, nullptr);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr);
  // Gives -1 if the version could not be read, a value that no case of these tests expects.
  const int version = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : -1;
  sqlite3_finalize(s);
  // Must come after the finalize: sqlite3_close refuses to close a connection that still has a
  // statement.
  sqlite3_close(db);
  return version;
}

// Runs sql on a journal file, as a crafted or damaged file would read.
static void craft(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  // A failed ASSERT leaves this helper but not the test that called it; the test is marked as
  // failed and goes on.
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  // sqlite3_exec runs each statement of a text separated by semicolons, so one call can hold
  // several edits.
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  // The message is allocated by SQLite and has to be given back to it. Without an error the
  // pointer is still null, which sqlite3_free accepts.
  sqlite3_free(error);
  sqlite3_close(db);
}

TEST_F(JournalTest, ACraftedJournalMovesNothingOutOfTheFolder) {
  TempDir root;
  // The two are neighbours, so that "../outside" seen from the photos folder leads to a folder
  // that exists. A rename there would succeed if nothing held it back.
  const std::string dir = root / "photos", outside = root / "outside";
  fs::create_directories(dir);
  fs::create_directories(outside);
  fill(dir, 4);
  std::string path;
  {
    RenameJournal journal;
    journal.open(dir);
    ASSERT_TRUE(rename_batch(rows(dir), pattern_settings("a_#"), &journal).logged);
    path = journal_file();
  }
  // The names the files go back to, and those they were moved to, lead
  // out of the folder or are no names at all.
  craft(path, "UPDATE files SET old_name = CAST('../outside/x.jpg' AS BLOB) WHERE seq = 0;"
              "UPDATE files SET old_name = CAST('" + outside + "/y.jpg' AS BLOB) WHERE seq = 1;"
              "UPDATE files SET old_name = CAST('..' AS BLOB) WHERE seq = 2;"
              "UPDATE moves SET now_name = CAST('../outside/../photos/a_4.jpg' AS BLOB) WHERE seq = 3;");
  RenameJournal journal;
  JournalHistory history = journal.open(dir);
  ASSERT_EQ(history.steps.size(), 1u);
  const UndoStep step = journal.load_step(dir, history.steps[0].journal_id);
  // The parents are compared as written, without resolving them. The name given to a_4.jpg winds
  // back into the photos folder, yet its parent path is not that folder, so it must not come
  // through either.
  for (const RenameAction& a : step.actions) {
    EXPECT_EQ(fs::path(a.old_path).parent_path(), fs::path(dir)) << a.old_path;
    EXPECT_EQ(fs::path(a.new_path).parent_path(), fs::path(dir)) << a.new_path;
  }
  // The outcome is not looked at: what counts is what the two folders hold afterwards.
  undo_renames(step, &journal);
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_EQ(names_in(dir).size(), 4u);
  EXPECT_TRUE(fs::exists(dir + "/a_1.jpg"));  // the crafted ones stay where the batch put them
}

TEST_F(JournalTest, ABatchKilledBeforeAnyMoveWasRecordedIsStillUndone) {
  TempDir dir;
  fill(dir.str(), 3);
  const auto before = contents(dir.str());
  std::string path;
  {
    RenameJournal journal;
    journal.open(dir.str());
    ASSERT_TRUE(rename_batch(rows(dir.str()), pattern_settings("a_#"), &journal).logged);
    path = journal_file();
  }
  // As a kill right after the moves and before their records would leave it.
  craft(path, "DELETE FROM moves; UPDATE steps SET state = 'running';");
  RenameJournal journal;
  JournalHistory history = journal.open(dir.str());
  EXPECT_TRUE(history.interrupted);
  // The table of moves is empty by now, so the three can be counted only by finding the files
  // themselves under their new names.
  EXPECT_EQ(history.interrupted_moved, 3);
  undo_all(journal, dir.str(), history.steps);
  EXPECT_EQ(contents(dir.str()), before);
}

TEST_F(JournalTest, AStateFolderThatIsALinkHandsNoModeToItsTarget) {
  TempDir dir, elsewhere;
  fill(dir.str(), 1);
  // Set here so that the mode is known whatever the temporary folder was made with. It differs
  // from the 0700 the journal gives its own folder, so a mode passed on through the link would
  // show.
  ASSERT_EQ(::chmod(elsewhere.str().c_str(), 0755), 0);
  // The link has to be there before the journal is opened, or the journal would make a folder of
  // its own at that place.
  fs::create_symlink(elsewhere.path(), state / "quillmark");
  RenameJournal journal;
  journal.open(dir.str());
  rename_batch(rows(dir.str()), pattern_settings("a_#"), &journal);
  journal.close();
  struct stat st {};
  ASSERT_EQ(::stat(elsewhere.str().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
}

TEST_F(JournalTest, ATrashCutShortIsJournaledAsFarAsItWent) {
  TempDir dir;
  fill(dir.str(), 3);
  std::vector<TrashAction> going(3);
  // The names come out as photo_100.jpg to photo_102.jpg, the ones fill() made. The files are not
  // put in the trash; the test only tells the journal what would happen to them.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(trash_action_for(dir / ("photo_10" + std::to_string(i) + ".jpg"), going[i]));
  {
    RenameJournal journal;
    // Begun without open() before it. An id of 0 means that the step could not be journaled.
    const long long id = journal.begin_trash(dir.str());
    ASSERT_NE(id, 0) << journal.failure();
    EXPECT_TRUE(journal.trash_going(id, 0, going[0]));
    EXPECT_TRUE(journal.trash_going(id, 1, going[1]));
    // Takes back the record with index 1, so a file that never left is not offered for restoring.
    journal.trash_stayed(id, 1);  // its move to the trash failed
    EXPECT_TRUE(journal.trash_going(id, 2, going[2]));
    // Killed here: no end.
  }
  RenameJournal journal;
  JournalHistory history = journal.open(dir.str());
  ASSERT_EQ(history.steps.size(), 1u);
  const UndoStep step = journal.load_step(dir.str(), history.steps[0].journal_id);
  // Indexes 0 and 2 are left and keep their order, so the second entry must be the third file. The
  // step is there although end_trash was never called for it.
  ASSERT_EQ(step.trashed.size(), 2u);
  EXPECT_EQ(step.trashed[0].original_path, going[0].original_path);
  EXPECT_EQ(step.trashed[1].original_path, going[2].original_path);
  EXPECT_EQ(step.trashed[1].size, going[2].size);
  EXPECT_EQ(step.trashed[1].mtime_ns, going[2].mtime_ns);
  // A trash of which nothing went leaves no step.
  const long long none = journal.begin_trash(dir.str());
  journal.end_trash(none, false);
  // Still one step: the trash that was cut short stays, and the empty one added nothing.
  EXPECT_EQ(RenameJournal().open(dir.str()).steps.size(), 1u);
}

TEST_F(JournalTest, TheHistoryHoldsOnDisksThatAreNotKind) {
  // The state folder behind a link, as /home is on image-based systems.
  {
    TempDir real, dir;
    fs::create_symlink(real.path(), state / "linked");
    setenv("XDG_STATE_HOME", (state / "linked").c_str(), 1);
    fill(dir.str(), 2);
    {
      RenameJournal journal;
      journal.open(dir.str());
      EXPECT_TRUE(rename_batch(rows(dir.str()), pattern_settings("a_#"), &journal).logged) << journal.failure();
    }
    JournalHistory history = RenameJournal().open(dir.str());
    EXPECT_EQ(history.steps.size(), 1u);
    // A link on the way to the state folder is an ordinary setup and gives the user nothing to be
    // told.
    EXPECT_TRUE(history.note.empty()) << history.note;
    // Back to the fixture's own folder, because the target of the link is deleted at the end of
    // this block.
    setenv("XDG_STATE_HOME", state.str().c_str(), 1);
  }
  // A state folder that cannot be written: its history is read, kept as
  // it is, and the window is told that new batches are not kept.
  {
    TempDir dir;
    fill(dir.str(), 2);
    std::string path;
    {
      RenameJournal journal;
      journal.open(dir.str());
      ASSERT_TRUE(rename_batch(rows(dir.str()), pattern_settings("a_#"), &journal).logged);
      path = journal_file();
    }
    const std::string before = read_file(path);
    // The immutable flag also holds back root, which permission bits would not. Not each file
    // system or user can set it, hence the check.
    if (!set_immutable(state / "quillmark", true)) {
      // Printed instead of GTEST_SKIP, which would return from the test and drop the damaged case
      // below.
      std::cout << "[ skipped ] no immutable flag on this file system: the read-only case\n";
    } else {
      RenameJournal journal;
      JournalHistory history = journal.open(dir.str());
      EXPECT_EQ(history.steps.size(), 1u);
      EXPECT_NE(history.note.find("can be read but not written"), std::string::npos) << history.note;
      BatchOutcome out = rename_batch(rows(dir.str()), pattern_settings("b_#"), &journal);
      EXPECT_FALSE(out.logged);
      EXPECT_EQ(out.failures, 0);
      journal.close();
      // The flag has to come off before the folder can be removed at the end of the block.
      set_immutable(state / "quillmark", false);
      EXPECT_EQ(read_file(path), before);
      // Failing to write must not be taken for damage, which would set the journal aside under
      // this name.
      EXPECT_FALSE(fs::exists(path + ".damaged"));
    }
    fs::remove_all(state / "quillmark");
  }
  // Damaged twice: each copy set aside keeps a name of its own.
  {
    TempDir dir;
    fill(dir.str(), 2);
    std::string path;
    for (int round = 0; round < 2; ++round) {
      {
        RenameJournal journal;
        journal.open(dir.str());
        rename_batch(rows(dir.str()), pattern_settings("r" + std::to_string(round) + "_#"), &journal);
        path = journal_file();
      }
      // The number at the front tells the two rounds apart once the copies are set aside. The
      // batch of the second round is written to a new journal at the same path.
      write_file(path, "garbage " + std::to_string(round) + std::string(9000, 'x'));
      JournalHistory history = RenameJournal().open(dir.str());
      EXPECT_NE(history.note.find("could not be read; it was kept as"), std::string::npos) << history.note;
    }
    // rfind with position 0 looks at the start of the text and nowhere else, so a result of 0
    // means that it begins with these words. The first copy must not have been replaced by the
    // second.
    EXPECT_EQ(read_file(path + ".damaged").rfind("garbage 0", 0), 0u);
    EXPECT_EQ(read_file(path + ".damaged-2").rfind("garbage 1", 0), 0u);
    fs::remove_all(state / "quillmark");
  }
}

TEST_F(JournalTest, AJournalOfAnotherLayoutIsBroughtUpOrLeftToTheProgramThatWroteIt) {
  struct Case {
    const char* what;
    int version;      // written into the journal after its first batch
    bool readable;    // its batch is still undone
  };
  for (const Case& c : {Case{"from before layouts were numbered", 0, true},
                        Case{"from before the clock offsets were kept", 1, true},
                        Case{"from before what files hold was kept", 2, true}, Case{"this program's", 3, true},
                        Case{"a newer program's", 99, false}}) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    fill(dir.str(), 3);
    std::string path;
    {
      RenameJournal journal;
      journal.open(dir.str());
      ASSERT_TRUE(rename_batch(rows(dir.str()), pattern_settings("a_#"), &journal).logged);
      path = journal_file();
    }
    EXPECT_EQ(journal_version(path), 3) << "a new journal has this program's layout";
    // Takes out the column for what files hold, so that a journal marked with an older version
    // really lacks it and has to be given it again.
    if (c.version < 3) craft(path, "ALTER TABLE files DROP COLUMN fingerprint");
    // The version is set after the column is dropped, and the bytes are read after both, so that
    // before is the file exactly as the program will find it.
    journal_version(path, c.version);
    const std::string before = read_file(path);

    RenameJournal journal;
    JournalHistory history = journal.open(dir.str());
    if (c.readable) {
      ASSERT_EQ(history.steps.size(), 1u);
      EXPECT_TRUE(journal.failure().empty()) << journal.failure();
      // Brought up to date, it keeps the offsets the older layout had no room for.
      EXPECT_TRUE(journal.keep_clock_offsets(dir.str(), {{"Canon\x1f" "EOS R5\x1f" "1234", -4320}}));
      journal.close();
      // Opening and using the older journal must have raised its version in the file, not just in
      // memory.
      EXPECT_EQ(journal_version(path), 3);
      // The journal was closed two lines up and still answers, since the call names the folder;
      // the undo below relies on the same.
      EXPECT_EQ(journal.clock_offsets(dir.str()).size(), 1u);
      undo_all(journal, dir.str(), history.steps);
      EXPECT_EQ(names_in(dir.str()), (std::set<std::string>{"photo_100.jpg", "photo_101.jpg", "photo_102.jpg"}));
    } else {
      EXPECT_TRUE(history.steps.empty());
      EXPECT_NE(journal.failure().find("newer version"), std::string::npos) << journal.failure();
      // A batch still runs, unjournaled, and the newer journal is as it was.
      BatchOutcome out = rename_batch(rows(dir.str()), pattern_settings("b_#"), &journal);
      EXPECT_FALSE(out.logged);
      EXPECT_EQ(out.failures, 0);
      journal.close();
      // Compared byte for byte: neither opening the journal nor running a batch may touch a file
      // of a layout this program does not know.
      EXPECT_EQ(read_file(path), before);
      EXPECT_FALSE(fs::exists(path + ".damaged"));
    }
    fs::remove_all(state / "quillmark");
  }
}

TEST(FileIdentity, WithoutInodesTimesMatchToFatsTwoSeconds) {
  // The fields the cases vary are inode 7, size 100 and a time of 5 seconds in nanoseconds.
  const FileIdentity recorded{1, 7, 100, 5'000'000'000LL};
  // With inodes one nanosecond is enough to make it another file. Without them 3 s and 6.999999999
  // s still match the recorded 5 s, but 7.000000001 s is more than two seconds away. A size of 101
  // fails even at the same time.
  struct Case { long long mtime_ns; long long size; bool by_inode, same; } cases[] = {
      {5'000'000'000LL, 100, true, true},   {5'000'000'001LL, 100, true, false},
      {3'000'000'000LL, 100, false, true},  {6'999'999'999LL, 100, false, true},
      {7'000'000'001LL, 100, false, false}, {5'000'000'000LL, 101, false, false}};
  for (const auto& c : cases) {
    FileIdentity now = recorded;
    now.mtime_ns = c.mtime_ns;
    now.size = c.size;
    now.inode = c.by_inode ? 7 : 99;  // numbered anew where inodes do not last
    EXPECT_EQ(still_the_file(recorded, now, c.by_inode), c.same) << c.mtime_ns << " " << c.size;
  }
}

class JournalOnRemovableDisk : public ::testing::TestWithParam<Kind> {};

// FUSE file systems number their files anew at each mount: after the card
// was taken out and put back, the files are known by name, size and time.
TEST_P(JournalOnRemovableDisk, UndoAfterTheCardWasMountedAgain) {
  TempDir state;
  setenv("XDG_STATE_HOME", state.str().c_str(), 1);
  FuseMount m(GetParam());
  MOUNT_OR_SKIP(m);
  for (const char* n : {"DSC_0001.JPG", "DSC_0002.JPG", "DSC_0003.JPG"}) write_file(m.path(n), n);
  std::vector<BatchRow> batch;
  // In name order, so DSC_0001.JPG becomes trip_1.JPG, and so on to trip_3.JPG.
  for (const std::string& n : names_in(m.dir())) batch.push_back({m.path(n), n, true});
  {
    RenameJournal journal;
    journal.open(m.dir());
    EXPECT_EQ(rename_batch(batch, pattern_settings("trip_#"), &journal).failures, 0);
  }
  ASSERT_TRUE(m.remount()) << "could not mount the disk again";
  // Longer than the 12 bytes the photo held, so the size gives the change away even where times
  // are coarse and inode numbers are of no use.
  write_file(m.path("trip_3.JPG"), "changed on another machine");
  RenameJournal journal;
  JournalHistory history = journal.open(m.dir());
  ASSERT_EQ(history.steps.size(), 1u);
  const UndoStep step = journal.load_step(m.dir(), history.steps[0].journal_id);
  journal.begin_undo(m.dir(), step.journal_id);
  UndoOutcome back = undo_renames(step, &journal);
  journal.end_undo(back.kept.actions.empty());
  EXPECT_EQ(back.moved, 2);
  EXPECT_EQ(back.left_alone, 1);
  EXPECT_EQ(names_in(m.dir()), (std::set<std::string>{"DSC_0001.JPG", "DSC_0002.JPG", "trip_3.JPG"}));
  // Each file holds its first name, so this shows that the photo itself came back and not one of
  // its neighbours.
  EXPECT_EQ(read_file(m.path("DSC_0002.JPG")), "DSC_0002.JPG");
  // The folder it names is deleted with this test, and the variable would otherwise reach the
  // tests that follow.
  unsetenv("XDG_STATE_HOME");
}

// A folder renamed on a card, whose folder numbers do not last, is known
// by the files of its last batch.
TEST_P(JournalOnRemovableDisk, AFolderRenamedOnTheCardKeepsItsHistory) {
  // fusefat's rename of a folder leaves it listing nothing at all.
  if (GetParam() == Kind::Fat) GTEST_SKIP() << "fusefat does not keep a renamed folder's entries";
  const StateHome home;
  FuseMount m(GetParam());
  MOUNT_OR_SKIP(m);
  const std::string before_move = m.path("DCIM"), after_move = m.path("Trip");
  fs::create_directory(before_move);
  for (const char* n : {"DSC_0001.JPG", "DSC_0002.JPG"}) write_file(before_move + "/" + n, n);
  std::vector<BatchRow> batch;
  for (const std::string& n : names_in(before_move)) batch.push_back({before_move + "/" + n, n, true});
  {
    RenameJournal journal;
    journal.open(before_move);
    EXPECT_EQ(rename_batch(batch, pattern_settings("trip_#"), &journal).failures, 0);
  }
  // Both ways of knowing the folder are taken away: its path changes here, and its number with the
  // new mount.
  fs::rename(before_move, after_move);
  ASSERT_TRUE(m.remount()) << "could not mount the disk again";
  RenameJournal journal;
  JournalHistory history = journal.open(after_move);
  ASSERT_EQ(history.steps.size(), 1u);
  // Loaded for the new path, so that the files are looked for in the folder where they are now.
  const UndoStep step = journal.load_step(after_move, history.steps[0].journal_id);
  journal.begin_undo(after_move, step.journal_id);
  UndoOutcome back = undo_renames(step, &journal);
  journal.end_undo(back.kept.actions.empty());
  EXPECT_EQ(back.moved, 2) << undo_text(back);
  EXPECT_EQ(names_in(after_move), (std::set<std::string>{"DSC_0001.JPG", "DSC_0002.JPG"}));
}

INSTANTIATE_TEST_SUITE_P(FileSystems, JournalOnRemovableDisk, ::testing::Values(Kind::Fat, Kind::Exfat), kind_name);

// Photos of one size and one time (a burst of uncompressed RAWs): a batch
// killed at each of its renames, on a disk with lasting inode numbers and on
// cards without, with its last moves' records lost or kept, is undone with
// every photo under its own name and nothing said to be left alone.
class BatchCutOnEveryDisk : public ::testing::TestWithParam<int> {
protected:
  static std::map<std::string, std::string> contents(const std::string& dir) {
    std::map<std::string, std::string> out;
    for (const std::string& n : names_in(dir)) out[n] = read_file(dir + "/" + n);
    return out;
  }
  // The one journal there is: each case starts without any.
  std::string only_journal() {
    for (const auto& e : fs::directory_iterator(home.state.path() / "quillmark"))
      if (e.path().extension() == ".sqlite") return e.path().string();
    return {};
  }
  StateHome home;
};

TEST_P(BatchCutOnEveryDisk, SameSizePhotosGoBackEachToItsOwnName) {
  // One of the two is made, depending on the parameter. Both are declared out here so that the
  // disk stays until the end of the test.
  std::optional<FuseMount> card;
  std::optional<TempDir> plain;
  // 0 is a plain temporary folder, 1 a FAT card and 2 an exFAT card.
  if (GetParam() == 0) {
    plain.emplace();
  } else {
    card.emplace(GetParam() == 1 ? Kind::Fat : Kind::Exfat);
    MOUNT_OR_SKIP(*card);
  }
  const std::string root = card ? card->dir() : plain->str();
  struct Shape {
    const char* what;
    std::vector<std::string> order;  // the rows, in the order they are numbered
    const char* pattern;
    int renames;  // to a photo's new name, in the whole batch
  };
  const std::vector<Shape> shapes = {
      // p_2 → p_1, …, p_8 → p_7, p_1 → p_8: one file waits under a temporary name.
      {"a cycle of eight", {"p_2.RAW", "p_3.RAW", "p_4.RAW", "p_5.RAW", "p_6.RAW", "p_7.RAW", "p_8.RAW", "p_1.RAW"},
       "p_#", 8},
      // a_8 ↔ a_1, a_7 ↔ a_2, …: four swaps.
      {"four swaps", {"a_8.RAW", "a_7.RAW", "a_6.RAW", "a_5.RAW", "a_4.RAW", "a_3.RAW", "a_2.RAW", "a_1.RAW"},
       "a_#", 8},
  };
  // Gives each run a folder of its own, 32 for each disk: two shapes, eight cuts, with and without
  // the records.
  int folder = 0;
  for (const Shape& shape : shapes)
    for (int cut = 0; cut < shape.renames; ++cut)
      for (const bool records_lost : {false, true}) {
        SCOPED_TRACE(std::string(shape.what) + ", killed before rename " + std::to_string(cut) +
                     (records_lost ? ", its moves' records lost" : ""));
        const std::string dir = root + "/shoot_" + std::to_string(folder++);
        fs::create_directory(dir);
        std::vector<BatchRow> batch;
        for (const std::string& n : shape.order) {
          // The names are seven characters long in both shapes, so each file has 21 bytes. With
          // the same time set below, neither size nor time tells one photo from another, while the
          // content still does.
          write_file(dir + "/" + n, "the pixels of " + n);  // one size for all
          set_mtime(dir + "/" + n, 1700000000);
          batch.push_back({dir + "/" + n, n, true});
        }
        const auto before = contents(dir);
        fs::remove_all(home.state.path() / "quillmark");
        std::string path;
        {
          RenameJournal journal;
          journal.open(dir);
          int renames = 0;
          EXPECT_THROW(rename_batch(batch, pattern_settings(shape.pattern), &journal,
                                    [&](const std::string&) {
                                      // With cut 0 this stops the batch before the first photo
                                      // gets its new name; with cut 7 just one is missing.
                                      if (renames++ == cut) throw CutShort();
                                    }),
                       CutShort);
        }
        path = only_journal();
        // Drops what was noted of the moves but keeps the step and its list of files, which the
        // undo then has to work from.
        if (records_lost) craft(path, "DELETE FROM moves");
        RenameJournal journal;
        JournalHistory history = journal.open(dir);
        // Holds for cut 0 as well, so the step must be in the journal before the first photo takes
        // its new name.
        ASSERT_EQ(history.steps.size(), 1u);
        const UndoStep step = journal.load_step(dir, history.steps[0].journal_id);
        journal.begin_undo(dir, step.journal_id);
        const UndoOutcome back = undo_renames(step, &journal);
        journal.end_undo(back.kept.actions.empty());
        // Names alone would not do here: in a cycle or a swap the set of names is the same before
        // and after, and only the contents show who has which.
        EXPECT_EQ(contents(dir), before) << undo_text(back);
        EXPECT_EQ(back.failures, 0) << undo_text(back);
        EXPECT_EQ(back.left_alone, 0) << undo_text(back);
      }
}

INSTANTIATE_TEST_SUITE_P(Disks, BatchCutOnEveryDisk, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == 0 ? "Ext4" : info.param == 1 ? "Fat" : "Exfat");
                         });

// A folder renamed or moved between two runs keeps its history; a copy of
// it, or a new folder at its old place, has none of it.
TEST_F(JournalTest, AFolderRenamedBetweenTwoRunsKeepsItsHistory) {
  TempDir root;
  const std::string before_move = root / "Wedding 2024", after_move = root / "2024-06 Wedding";
  fs::create_directory(before_move);
  fill(before_move, 3);
  {
    RenameJournal journal;
    journal.open(before_move);
    ASSERT_TRUE(rename_batch(rows(before_move), pattern_settings("w_#"), &journal).logged);
  }
  // The copy has the same names and contents but is made of other files, so it must not be taken
  // for the folder the batch ran in.
  fs::copy(before_move, root / "a copy", fs::copy_options::recursive);
  fs::rename(before_move, after_move);
  fs::create_directory(before_move);  // a new folder where the old one was

  {
    RenameJournal journal;
    // The two folders without a history are opened before the renamed one, so that a history
    // wrongly handed to either would show up here and be missing below.
    EXPECT_TRUE(journal.open(root / "a copy").steps.empty()) << "a copy's files are other files";
    EXPECT_TRUE(journal.open(before_move).steps.empty()) << "a new folder at the old place";
  }
  RenameJournal journal;
  JournalHistory history = journal.open(after_move);
  ASSERT_EQ(history.steps.size(), 1u);
  EXPECT_EQ(history.note, "This folder was renamed or moved since its last batch: its history came with it.");
  undo_all(journal, after_move, history.steps);
  EXPECT_EQ(names_in(after_move), (std::set<std::string>{"photo_100.jpg", "photo_101.jpg", "photo_102.jpg"}));
  journal.close();
  // The first opening at the new place must have been recorded, or the note would appear at each
  // start.
  EXPECT_TRUE(RenameJournal().open(after_move).note.empty()) << "found once, it is this folder's own";

  // On a card the folder's numbers change at each mount (here: written
  // over): the folder is known by its last batch's files, its old place gone.
  journal.open(after_move);
  // A fresh batch, since the earlier one has been undone and the folder is to be known by the
  // files of its last batch.
  ASSERT_TRUE(rename_batch(rows(after_move), pattern_settings("w_#"), &journal).logged);
  journal.close();
  std::string path;
  // More than one journal may be here by now, so the right one is found by the folder written in
  // it and not by its extension alone.
  for (const auto& e : fs::directory_iterator(state / "quillmark")) {
    sqlite3* db = nullptr;
    sqlite3_stmt* s = nullptr;
    if (e.path().extension() == ".sqlite" && sqlite3_open(e.path().c_str(), &db) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT value FROM about WHERE key = 'folder'", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW &&
        std::string(static_cast<const char*>(sqlite3_column_blob(s, 0)), sqlite3_column_bytes(s, 0)) == after_move)
      path = e.path().string();
    // Both calls accept null, so they can also run for entries that were never opened.
    sqlite3_finalize(s);
    sqlite3_close(db);
  }
  ASSERT_FALSE(path.empty());
  // With another identity written in, the journal no longer matches the folder by its number,
  // which leaves the files of the last batch to recognise it by.
  craft(path, "UPDATE about SET value = CAST('1:1' AS BLOB) WHERE key = 'identity'");
  ::removexattr(path.c_str(), "user.quillmark.identity");  // the search reads the journal again
  const std::string renamed_again = root / "Wedding";
  // Renamed once more, so that the path in the journal leads nowhere and cannot be what finds the
  // history.
  fs::rename(after_move, renamed_again);
  EXPECT_EQ(RenameJournal().open(renamed_again).steps.size(), 1u);
}
