// Batches and undos over a file system that fails the way disks, cards and
// network folders do: after each fault every file is found under a name the
// outcome reports, and the undo brings back all that moved.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <set>

#include "actions/trash_files.h"
#include "actions/trash_restore.h"
#include "journal/rename_journal.h"
#include "renaming/batch.h"
#include "renaming/free_name.h"
#include "renaming/undo_renames.h"
#include "support/fault_control.h"
#include "support/fuse_mount.h"
#include "support/naming_settings.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

std::vector<BatchRow> rows_in(const std::string& dir, const std::vector<std::string>& names) {
  std::vector<BatchRow> rows;
  for (const std::string& n : names) {
    write_file(dir + "/" + n, "content of " + n);
    rows.push_back({dir + "/" + n, n, true});
  }
  return rows;
}

std::map<std::string, std::string> contents(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (const std::string& n : names_in(dir)) out[n] = read_file(dir + "/" + n);
  return out;
}

std::vector<std::string> numbered(const char* stem, int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back(stem + std::to_string(i) + ".jpg");
  return names;
}

class BatchFaults : public ::testing::Test {
protected:
  void SetUp() override {
    if (!faults().loaded()) GTEST_SKIP() << "the fault shim is not preloaded";
  }
  FaultScope scope;
};

}  // namespace

TEST_F(BatchFaults, ANameTakenMeanwhileMovesTheWholeGroupOn) {
  TempDir dir;
  for (const char* n : {"a.jpg", "a.CR2", "a.jpg.xmp", "b.jpg"}) write_file(dir / n, n);
  // Another program takes the RAW's new name between the plan and its move.
  faults().rename("", "/n_1.CR2", EEXIST, 0);
  std::vector<BatchRow> rows{{dir / "a.jpg", "a.jpg", true, {}, {"a.CR2", "a.jpg.xmp"}},
                             {dir / "b.jpg", "b.jpg", true}};
  BatchOutcome out = rename_batch(rows, pattern_settings("n_#"));
  EXPECT_EQ(out.failures, 0) << out.first_failure;
  const std::map<std::string, std::string> expected{
      {"n_1_1.jpg", "a.jpg"}, {"n_1_1.CR2", "a.CR2"}, {"n_1_1.jpg.xmp", "a.jpg.xmp"}, {"n_2.jpg", "b.jpg"}};
  EXPECT_EQ(contents(dir.str()), expected);
  faults().clear();
  UndoOutcome back = undo_renames(out.step);
  EXPECT_EQ(back.failures, 0) << back.first_failure;
  EXPECT_EQ(names_in(dir.str()), (std::set<std::string>{"a.jpg", "a.CR2", "a.jpg.xmp", "b.jpg"}));
}

TEST_F(BatchFaults, ARenameDoneButAnsweredWithAnErrorCountsAsDone) {
  TempDir dir;
  auto rows = rows_in(dir.str(), {"a.jpg", "b.jpg", "c.jpg"});
  const auto before = contents(dir.str());
  faults().rename("", "/n_2.jpg", EIO, 1);  // a lost reply, as over NFS or sshfs
  BatchOutcome out = rename_batch(rows, pattern_settings("n_#"));
  EXPECT_EQ(out.failures, 0) << out.first_failure;
  EXPECT_GT(faults().hits(), 0);
  EXPECT_EQ(out.step.actions.size(), 3u);
  EXPECT_EQ(names_in(dir.str()), (std::set<std::string>{"n_1.jpg", "n_2.jpg", "n_3.jpg"}));
  faults().clear();
  UndoOutcome back = undo_renames(out.step);
  EXPECT_EQ(back.failures, 0) << back.first_failure;
  EXPECT_EQ(contents(dir.str()), before);
}

TEST_F(BatchFaults, AFailedRenameIsReportedAndTheOthersGoOn) {
  TempDir dir;
  auto rows = rows_in(dir.str(), {"a.jpg", "b.jpg", "c.jpg"});
  const auto before = contents(dir.str());
  faults().rename("", "/n_2.jpg", EIO, 0);
  BatchOutcome out = rename_batch(rows, pattern_settings("n_#"));
  EXPECT_EQ(out.failures, 1);
  EXPECT_EQ(out.first_failure, "\u201cb.jpg\u201d: Input/output error");
  EXPECT_EQ(names_in(dir.str()), (std::set<std::string>{"n_1.jpg", "b.jpg", "n_3.jpg"}));
  EXPECT_EQ(read_file(dir / "b.jpg"), "content of b.jpg");
  UndoOutcome back = undo_renames(out.step);
  EXPECT_EQ(back.failures, 0) << back.first_failure;
  EXPECT_EQ(contents(dir.str()), before);
}

// Another program makes a file at a trashed photo's name in the instant
// before it comes back: that file stays, and the photo takes a suffix.
TEST_F(BatchFaults, ARestoreNeverReplacesAFileMadeAtItsNameMeanwhile) {
  TempDir dir;
  write_file(dir / "a.jpg", "content of a.jpg");
  const TrashOutcome trashed = trash_groups({{dir / "a.jpg", "a.jpg", {}}}, {});
  ASSERT_EQ(trashed.trashed.size(), 1u) << trashed.failure;
  ASSERT_FALSE(fs::exists(dir / "a.jpg"));
  faults().create_before_rename("/a.jpg");
  const RestoreOutcome back = restore_from_trash(trashed.trashed);
  EXPECT_GT(faults().hits(), 0);
  faults().clear();
  EXPECT_EQ(back.restored, 1) << restore_text(back);
  EXPECT_EQ(back.renamed, 1);
  EXPECT_EQ(read_file(dir / "a.jpg"), "made by another program");
  EXPECT_EQ(read_file(dir / "a_1.jpg"), "content of a.jpg");
}

// The state folder's disk fills up: the journal is intact, its history is
// read and kept as it is, batches still run, and the window is told that
// they are not kept. An intact journal is never set aside for a failed write.
TEST_F(BatchFaults, AFullStateDiskKeepsTheHistoryAsItIs) {
  const StateHome home;
  TempDir dir;
  auto rows = rows_in(dir.str(), {"a.jpg", "b.jpg"});
  {
    RenameJournal journal;
    journal.open(dir.str());
    ASSERT_TRUE(rename_batch(rows, pattern_settings("a_#"), &journal).logged);
  }
  std::string path;
  for (const auto& e : fs::directory_iterator(home.state.path() / "quillmark"))
    if (e.path().extension() == ".sqlite") path = e.path().string();
  const std::string before = read_file(path);
  faults().disk_full("/quillmark/");
  RenameJournal journal;
  JournalHistory history = journal.open(dir.str());
  EXPECT_EQ(history.steps.size(), 1u);
  std::vector<BatchRow> again;
  for (const std::string& n : names_in(dir.str())) again.push_back({dir / n, n, true});
  BatchOutcome out = rename_batch(again, pattern_settings("b_#"), &journal);
  EXPECT_EQ(out.failures, 0) << out.first_failure;
  EXPECT_FALSE(out.logged);
  EXPECT_FALSE(history.note.empty() && journal.failure().empty()) << "the window is told";
  journal.close();
  EXPECT_GT(faults().hits(), 0);
  faults().clear();
  EXPECT_EQ(read_file(path), before);
  for (const auto& e : fs::directory_iterator(home.state.path() / "quillmark"))
    EXPECT_EQ(e.path().string().find(".damaged"), std::string::npos) << e.path();
}

TEST_F(BatchFaults, SearchesEndWhereEveryNameIsTakenOrEveryRenameRefused) {
  struct Case {
    const char* what;
    std::function<void()> fault;
    int images, failures;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"every candidate name exists", [] { faults().taken("n_1"); }, 2, 1,
       "\u201ca0.jpg\u201d: no free name was found for \u201cn_1.jpg\u201d"},
      {"every rename answers EEXIST", [] { faults().rename("", "", EEXIST, 0); }, 40, 40,
       "\u201ca0.jpg\u201d: no free name was found for \u201cn_1.jpg\u201d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    faults().clear();
    TempDir dir;
    auto rows = rows_in(dir.str(), numbered("a", c.images));
    const auto before = contents(dir.str());
    const long hits_before = faults().hits();
    c.fault();
    BatchOutcome out = rename_batch(rows, pattern_settings("n_#"));
    faults().clear();
    EXPECT_EQ(out.failures, c.failures);
    EXPECT_EQ(out.first_failure, c.reason);
    // Bounded per image: the candidates of one search and a rename each.
    const long calls = faults().hits() - hits_before;
    EXPECT_GT(calls, 0);
    EXPECT_LE(calls, c.images * 2L * (FreeNameSearch::max_candidates + 2));
    if (c.failures == c.images) {
      EXPECT_EQ(contents(dir.str()), before);
    }
    UndoOutcome back = undo_renames(out.step);
    EXPECT_EQ(back.failures, 0) << back.first_failure;
    EXPECT_EQ(contents(dir.str()), before);
  }
}

class OnFatAndExfat : public ::testing::TestWithParam<Kind> {
protected:
  void SetUp() override {
    if (!faults().loaded()) GTEST_SKIP() << "the fault shim is not preloaded";
  }
  FaultScope scope;
};

TEST_P(OnFatAndExfat, AFileLeftUnderItsTemporaryNameIsRecordedThereAndComesBack) {
  FuseMount m(GetParam());
  MOUNT_OR_SKIP(m);
  auto rows = rows_in(m.dir(), {"img_02.jpg"});
  // The card turns read-only after the first step of a case-only rename:
  // neither the second step nor the way back can be made.
  faults().rename(".quillmark-", "", EROFS, 0);
  BatchOutcome out = rename_batch(rows, replace_settings("img", "IMG"));
  faults().clear();
  EXPECT_EQ(out.failures, 1);
  EXPECT_NE(out.first_failure.find("Read-only file system; it is now \u201c.quillmark-"), std::string::npos)
      << out.first_failure;
  ASSERT_EQ(out.step.actions.size(), 1u);
  const std::string stranded = out.step.actions[0].new_path;
  EXPECT_EQ(read_file(stranded), "content of img_02.jpg");
  UndoOutcome back = undo_renames(out.step);
  EXPECT_EQ(back.failures, 0) << back.first_failure;
  EXPECT_EQ(names_in(m.dir()), (std::set<std::string>{"img_02.jpg"}));
  EXPECT_EQ(read_file(m.path("img_02.jpg")), "content of img_02.jpg");
}

// FAT and exFAT have neither the no-replace rename nor hard links: a name is
// claimed with an empty file first. What another program writes into it in
// the instant before the rename stays, and the image takes the next name.
TEST_P(OnFatAndExfat, WhatAnotherProgramWritesIntoAClaimedNameStays) {
  FuseMount m(GetParam());
  MOUNT_OR_SKIP(m);
  auto rows = rows_in(m.dir(), {"a.jpg"});
  const long hits = faults().hits();
  faults().write_into_created("n_1.jpg");
  BatchOutcome out = rename_batch(rows, pattern_settings("n_#"));
  faults().clear();
  if (faults().hits() == hits) GTEST_SKIP() << "this file system needs no placeholder";
  EXPECT_EQ(out.failures, 0) << out.first_failure;
  EXPECT_EQ(read_file(m.path("n_1.jpg")), "written by another program");
  EXPECT_EQ(read_file(m.path("n_1_1.jpg")), "content of a.jpg");
}

// Over a network or FUSE a rename may be done and answered with an error;
// where inode numbers do not last the file may come out of it numbered
// anew, and is known by its size and what it holds.
TEST_P(OnFatAndExfat, ARenameDoneButAnsweredWithAnErrorCountsAsDone) {
  FuseMount m(GetParam());
  MOUNT_OR_SKIP(m);
  auto rows = rows_in(m.dir(), {"a.jpg", "b.jpg", "c.jpg"});
  const auto before = contents(m.dir());
  faults().rename("", "/n_2.jpg", EIO, 1);
  faults().renumbered("/n_2.jpg");
  BatchOutcome out = rename_batch(rows, pattern_settings("n_#"));
  EXPECT_GT(faults().hits(), 0);
  EXPECT_EQ(out.failures, 0) << out.first_failure;
  EXPECT_EQ(out.step.actions.size(), 3u);
  EXPECT_EQ(names_in(m.dir()), (std::set<std::string>{"n_1.jpg", "n_2.jpg", "n_3.jpg"}));
  UndoOutcome back = undo_renames(out.step);
  faults().clear();
  EXPECT_EQ(back.failures, 0) << back.first_failure;
  EXPECT_EQ(contents(m.dir()), before);
}

// Killed between a name's claim and the rename, a batch leaves its empty
// placeholder at the name, and maybe a photo under a temporary name: the
// undo after the restart removes the placeholder and brings every photo back.
TEST_P(OnFatAndExfat, KilledBetweenAClaimAndItsRenameNothingStaysHidden) {
  FuseMount m(GetParam());
  MOUNT_OR_SKIP(m);
  const StateHome home;
  struct Case {
    const char* what;
    std::vector<std::string> order;
    const char* pattern;
    const char* killed_at;  // the rename onto this name
  };
  const std::vector<Case> cases = {
      {"a plain batch", {"a.jpg", "b.jpg", "c.jpg"}, "n_#", "/n_2.jpg"},
      {"a plain batch, at its first rename", {"a.jpg", "b.jpg"}, "m_#", "/m_1.jpg"},
      // p_2 waits under a temporary name while p_1 takes its place.
      {"a swap", {"p_2.jpg", "p_1.jpg"}, "p_#", "/p_1.jpg"},
      {"a swap, at the temporary name", {"q_2.jpg", "q_1.jpg"}, "q_#", "/.quillmark-"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = m.dir() + "/shoot_" + std::to_string(n++);
    fs::create_directory(dir);
    const std::vector<BatchRow> rows = rows_in(dir, c.order);
    const auto before = contents(dir);
    EXPECT_EXIT(
        {
          RenameJournal journal;
          journal.open(dir);
          faults().exit_at_rename(c.killed_at);
          rename_batch(rows, pattern_settings(c.pattern), &journal);
          std::exit(0);
        },
        testing::ExitedWithCode(7), "");
    RenameJournal journal;
    JournalHistory history = journal.open(dir);
    // Killed before any file moved, the opening itself puts the folder right.
    if (!history.steps.empty()) {
      EXPECT_TRUE(history.interrupted);
      const UndoStep step = journal.load_step(dir, history.steps[0].journal_id);
      journal.begin_undo(dir, step.journal_id);
      const UndoOutcome back = undo_renames(step, &journal);
      journal.end_undo(back.kept.actions.empty());
      EXPECT_EQ(undo_text(back), "Undo Finished.");
    }
    EXPECT_EQ(contents(dir), before);
  }
}

INSTANTIATE_TEST_SUITE_P(FileSystems, OnFatAndExfat, ::testing::Values(Kind::Fat, Kind::Exfat),
                         kind_name);
