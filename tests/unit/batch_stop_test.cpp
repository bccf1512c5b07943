// A batch stopped between photos: at every point of swaps, cycles and
// chains, each photo is wholly under its old names or wholly under its new
// ones, nothing waits under a temporary name, the journal claims exactly
// what moved, and Undo brings every file back.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "journal/rename_journal.h"
#include "renaming/batch.h"
#include "renaming/move_engine.h"
#include "renaming/run_watch.h"
#include "renaming/undo_renames.h"
#include "support/naming_settings.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The folder's names and what each holds: every file holds its first name.
std::map<std::string, std::string> contents(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (const std::string& n : names_in(dir)) out[n] = read_file(dir + "/" + n);
  return out;
}

struct Shape {
  const char* name;
  std::vector<std::string> order;  // the rows' stems, in the batch's order
  int start;                       // the pattern's first number
};

void PrintTo(const Shape& shape, std::ostream* out) { *out << shape.name; }

// Every row has a JPEG; rows 0 and 2 also a RAW that goes with it.
class BatchStop : public ::testing::TestWithParam<Shape> {
protected:

  std::vector<BatchRow> make_rows(const std::string& dir) {
    std::vector<BatchRow> rows;
    for (std::size_t i = 0; i < GetParam().order.size(); ++i) {
      const std::string stem = GetParam().order[i];
      write_file(dir + "/" + stem + ".jpg", stem + ".jpg");
      rows.push_back({dir + "/" + stem + ".jpg", stem + ".jpg", true});
      if (i % 2 == 0) {
        write_file(dir + "/" + stem + ".CR2", stem + ".CR2");
        rows.back().companions = {stem + ".CR2"};
      }
    }
    return rows;
  }

  StateHome home;  // the journals of each test are its own
};

}  // namespace

TEST_P(BatchStop, EveryPhotoWholeAndEveryFileBack) {
  const NamingSettings settings = pattern_settings("p_#", GetParam().start);
  // Where each photo's files go when nothing stops the batch.
  std::map<std::string, std::string> whole;
  int renames = 0;
  {
    TempDir dir;
    std::vector<BatchRow> rows = make_rows(dir.str());
    const BatchOutcome out = rename_batch(rows, settings);
    ASSERT_EQ(out.failures, 0) << out.first_failure;
    for (const auto& [name, first] : contents(dir.str())) whole[first] = name;
    renames = static_cast<int>(out.step.actions.size());
  }
  for (int stop_at = 1; stop_at <= renames; ++stop_at) {
    SCOPED_TRACE("stopped at rename " + std::to_string(stop_at));
    TempDir dir;
    std::vector<BatchRow> rows = make_rows(dir.str());
    const auto before = contents(dir.str());
    RenameJournal journal;
    journal.open(dir.str());
    RunWatch watch;
    int seen = 0;
    const BatchOutcome out = rename_batch(
        rows, settings, &journal, [&](const std::string&) {
          if (++seen == stop_at) watch.stop();
        },
        &watch);
    EXPECT_EQ(out.failures, 0) << out.first_failure;
    const auto after = contents(dir.str());
    ASSERT_EQ(after.size(), before.size());
    std::map<std::string, std::string> where;  // first name -> name now
    for (const auto& [name, first] : after) {
      EXPECT_NE(name.rfind(".quillmark-", 0), 0u) << name << " waits under a temporary name";
      where[first] = name;
    }
    int renamed = 0;
    for (const BatchRow& row : rows) {
      const bool moved = where[row.filename] == whole[row.filename];
      EXPECT_TRUE(moved || where[row.filename] == row.filename) << row.filename << " is at " << where[row.filename];
      for (const std::string& c : row.companions)
        EXPECT_EQ(where[c], moved ? whole[c] : c) << c << " left its photo " << row.filename;
      renamed += moved && whole[row.filename] != row.filename;
    }
    EXPECT_EQ(out.renamed, renamed);
    // The journal claims exactly the files that are under new names.
    std::set<std::string> claimed, shown;
    for (const RenameAction& a : journal.load_step(dir.str(), journal.current_step()).actions)
      if (a.new_path != a.old_path) claimed.insert(fs::path(a.old_path).filename().string());
    for (const auto& [first, now] : where)
      if (now != first) shown.insert(first);
    EXPECT_EQ(claimed, shown);
    journal.begin_undo(dir.str(), journal.current_step());
    const UndoOutcome back = undo_renames(journal.load_step(dir.str(), journal.current_step()), &journal);
    EXPECT_EQ(back.failures, 0) << back.first_failure;
    EXPECT_EQ(contents(dir.str()), before);
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, BatchStop,
                         ::testing::Values(Shape{"shift", {"p_1", "p_2", "p_3", "p_4", "p_5"}, 2},
                                           Shape{"reverse", {"p_5", "p_4", "p_3", "p_2", "p_1"}, 1},
                                           Shape{"rotate", {"p_2", "p_3", "p_4", "p_5", "p_1"}, 1},
                                           Shape{"interleave", {"p_1", "p_3", "p_5", "p_2", "p_4"}, 1}),
                         [](const ::testing::TestParamInfo<Shape>& info) { return std::string(info.param.name); });

// A photo waiting for a name that a photo not yet moved holds, while a later
// photo took its own old name: the batch runs on to where it can stop whole.
TEST(BatchStopEngine, AWaitingPhotoWhoseOldNameWasTakenIsFinishedNotStranded) {
  TempDir dir;
  for (const char* n : {"1", "2", "3"}) write_file(dir / n, n);
  const auto move = [&](const char* from, const char* to, std::size_t index) {
    return MoveGroup{Move{dir / from, dir / to, index, {}}};
  };
  const std::vector<MoveGroup> groups{move("1", "2", 0), move("3", "1", 1), move("2", "5", 2)};
  RunWatch watch;
  int seen = 0;
  // Stopped during the second photo: the first waits under a temporary
  // name for "2", and "1" is no longer free to go back to.
  const MoveRun run = run_groups(groups, true, nullptr, [&](const std::string&) {
    if (++seen == 1) watch.stop();  // a photo waiting for its name is moved by no rename
  }, &watch);
  EXPECT_EQ(run.failures, 0) << run.first_failure;
  EXPECT_EQ(contents(dir.str()), (std::map<std::string, std::string>{{"1", "3"}, {"2", "1"}, {"5", "2"}}));
  EXPECT_EQ(run.groups_done, 3);
}

TEST(BatchStopEngine, ProgressCountsEveryPhotoToTheTotal) {
  TempDir dir;
  std::vector<MoveGroup> groups;
  for (int i = 0; i < 6; ++i) {
    write_file(dir / ("a" + std::to_string(i)), "x");
    groups.push_back(MoveGroup{Move{dir / ("a" + std::to_string(i)), dir / ("b" + std::to_string(i)),
                                    static_cast<std::size_t>(i), {}}});
  }
  RunWatch watch;
  std::vector<std::size_t> seen;
  run_groups(groups, true, nullptr, [&](const std::string&) { seen.push_back(watch.progress().done); }, &watch);
  EXPECT_EQ(seen, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(watch.progress().done, 6u);
  EXPECT_EQ(watch.progress().total, 6u);
  EXPECT_EQ(watch.progress().name, "a5");
}
