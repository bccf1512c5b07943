/*
 * Renames real files in temporary folders: first the single rename that refuses to replace, then
 * the search for a free name, then whole batches and their undoing. A batch returns a step that
 * records its moves; undo_renames takes that step and returns in kept the moves that may still
 * work later, which can be passed to it again. The batch also accepts a hook that it calls with
 * the target before a rename, and tests use it to change the folder between choosing a name and
 * taking it.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <set>
#include <thread>

#include "renaming/batch.h"
#include "renaming/undo_renames.h"
#include "renaming/free_name.h"
#include "renaming/rename_file.h"
#include "support/naming_settings.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Each file holds its original name, so contents tell who went where.
void make_files(const TempDir& dir, std::initializer_list<const char*> names) {
  for (const char* n : names) write_file(dir / n, n);
}

// The order of the names is the order of numbering: {"p_2.jpg", "p_1.jpg"} with the pattern p_#
// asks for a swap.
std::vector<BatchRow> rows_for(const TempDir& dir, std::initializer_list<const char*> names) {
  std::vector<BatchRow> rows;
  for (const char* n : names) rows.push_back({dir / n, n, true});
  return rows;
}


}  // namespace

TEST(RenameNoReplace, RenamesAndNeverReplaces) {
  TempDir dir;
  make_files(dir, {"a", "b"});
  // The result is the error number itself, with 0 for success.
  EXPECT_EQ(rename_no_replace(dir / "a", dir / "b"), EEXIST);
  EXPECT_EQ(read_file(dir / "b"), "b");
  EXPECT_EQ(rename_no_replace(dir / "a", dir / "c"), 0);
  EXPECT_EQ(read_file(dir / "c"), "a");
  EXPECT_EQ(rename_no_replace(dir / "a", dir / "d"), ENOENT);
  fs::create_directory(dir / "sub");
  // A folder in the way must give the same EEXIST as a file, where a plain rename of a file onto a
  // folder reports EISDIR.
  EXPECT_EQ(rename_no_replace(dir / "c", dir / "sub"), EEXIST);
}

TEST(FreeName, SuffixesUntilFree) {
  TempDir dir;
  make_files(dir, {"image_001.jpg", "image_001_1.jpg", "own.jpg"});
  // The last argument is the name the file has now, which does not count as taken for it.
  FreeNameSearch search(dir.str(), "image_001.jpg", "own.jpg");
  EXPECT_EQ(search.next(), "image_001_2.jpg");
  // The search moves on at each call, even though image_001_2.jpg is still free, so a caller that
  // loses a name to another program does not get the same one again.
  EXPECT_EQ(search.next(), "image_001_3.jpg");
  EXPECT_FALSE(name_taken(dir.str(), "own.jpg", "own.jpg"));
  fs::create_directory(dir / "x.png");
  EXPECT_TRUE(name_taken(dir.str(), "x.png", "own.jpg"));
  FreeNameSearch no_ext(dir.str(), "x.png", "own.jpg");
  EXPECT_EQ(no_ext.next(), "x_1.png");
}

TEST(RenameBatch, ASwapReachesExactlyTheWantedNames) {
  TempDir dir;
  make_files(dir, {"p_2.jpg", "p_1.jpg"});
  // Each file wants the name the other holds, so one has to step aside under a temporary name
  // first.
  BatchOutcome out = rename_batch(rows_for(dir, {"p_2.jpg", "p_1.jpg"}), pattern_settings("p_#"));
  ASSERT_EQ(out.failures, 0);
  ASSERT_EQ(out.step.actions.size(), 2u);
  EXPECT_EQ(names_in(dir.str()), (std::set<std::string>{"p_1.jpg", "p_2.jpg"}));  // no temporary left
  EXPECT_EQ(read_file(dir / "p_1.jpg"), "p_2.jpg");
  EXPECT_EQ(read_file(dir / "p_2.jpg"), "p_1.jpg");
  // The temporary name must not show up in the step: it holds two moves, p_2 to p_1 and p_1 to
  // p_2.
  for (const RenameAction& a : out.step.actions)  // from the old names to the final ones
    EXPECT_EQ(fs::path(a.new_path).filename() == "p_1.jpg" ? "p_2.jpg" : "p_1.jpg",
              fs::path(a.old_path).filename().string());

  // Undoing a swap is a swap again, so the way back needs a temporary name as well.
  UndoOutcome back = undo_renames(out.step);
  EXPECT_EQ(back.failures, 0);
  EXPECT_TRUE(back.kept.actions.empty());
  EXPECT_EQ(names_in(dir.str()), (std::set<std::string>{"p_1.jpg", "p_2.jpg"}));
  EXPECT_EQ(read_file(dir / "p_2.jpg"), "p_2.jpg");
  EXPECT_EQ(read_file(dir / "p_1.jpg"), "p_1.jpg");
}

TEST(RenameBatch, AFailureAfterTheTemporaryStepLosesNothing) {
  TempDir dir;
  make_files(dir, {"p_2.jpg", "p_1.jpg", "p_3.jpg"});
  // A cycle: p_2 waits under a temporary name while p_1 takes its place.
  // Then the temporary file is made immutable, so that neither its final
  // move nor its way back can happen, even as root.
  std::string frozen;
  // Acts once, when p_1.jpg is about to be taken and the temporary file is there. Afterwards
  // frozen holds that file's path, or "-" if the flag could not be set, in which case the test is
  // skipped.
  auto hook = [&](const std::string& target) {
    if (fs::path(target).filename() != "p_1.jpg" || !frozen.empty()) return;
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (e.path().filename().string().rfind(".quillmark-", 0) == 0) frozen = e.path().string();
    if (!frozen.empty() && std::system(("chattr +i '" + frozen + "' 2>/dev/null").c_str()) != 0) frozen = "-";
  };
  // A ring of three: p_2 becomes p_1, p_3 becomes p_2 and p_1 becomes p_3.
  BatchOutcome out = rename_batch(rows_for(dir, {"p_2.jpg", "p_3.jpg", "p_1.jpg"}), pattern_settings("p_#"), nullptr, hook);
  if (frozen == "-") GTEST_SKIP() << "chattr +i does not work here";
  ASSERT_FALSE(frozen.empty());
  // An immutable file can be neither renamed nor deleted, so the flag has to come off before the
  // undo below.
  std::system(("chattr -i '" + frozen + "' 2>/dev/null").c_str());
  EXPECT_EQ(out.failures, 1);
  EXPECT_NE(out.first_failure.find("p_2.jpg"), std::string::npos) << out.first_failure;
  // Every file is under its final name or recorded in the step where it is.
  bool recorded = false;
  // The step has to name the temporary path as the place where p_2.jpg ended up; without that
  // entry the undo could not find the file.
  for (const RenameAction& a : out.step.actions)
    recorded = recorded || (a.old_path == dir / "p_2.jpg" && a.new_path == frozen);
  EXPECT_TRUE(recorded);
  EXPECT_EQ(read_file(frozen), "p_2.jpg");
  UndoOutcome back = undo_renames(out.step);
  EXPECT_EQ(back.failures, 0) << back.first_failure;
  EXPECT_EQ(names_in(dir.str()), (std::set<std::string>{"p_1.jpg", "p_2.jpg", "p_3.jpg"}));
  for (const char* n : {"p_1.jpg", "p_2.jpg", "p_3.jpg"}) EXPECT_EQ(read_file(dir / n), n);
}

TEST(RenameBatch, Examples) {
  {  // same names twice: an empty step
    TempDir dir;
    make_files(dir, {"a.jpg", "b.jpg"});
    auto first = rename_batch(rows_for(dir, {"a.jpg", "b.jpg"}), pattern_settings("n_#"));
    EXPECT_EQ(first.step.actions.size(), 2u);
    // The files already have the names they would get, so there is nothing to move and nothing to
    // undo.
    auto again = rename_batch(rows_for(dir, {"n_1.jpg", "n_2.jpg"}), pattern_settings("n_#"));
    EXPECT_TRUE(again.step.actions.empty());
    EXPECT_EQ(names_in(dir.str()), (std::set<std::string>{"n_1.jpg", "n_2.jpg"}));
  }
  {  // a folder and a non-image file holding wanted names; equal new names
    TempDir dir;
    make_files(dir, {"a.jpg", "b.jpg", "c.jpg", "x_2.jpg"});
    fs::create_directory(dir / "x_1.jpg");
    auto out = rename_batch(rows_for(dir, {"a.jpg"}), replace_settings("a", "x_1"));
    ASSERT_EQ(out.step.actions.size(), 1u);
    // The folder x_1.jpg counts as taken just as a file would, so the suffix goes on: x_1_1.jpg.
    EXPECT_EQ(out.step.actions[0].new_path, dir / "x_1_1.jpg");
    auto ext = rename_batch(rows_for(dir, {"b.jpg", "c.jpg"}), replace_settings("b", "c"));
    // b.jpg wants c.jpg, which c.jpg still holds.
    ASSERT_EQ(ext.step.actions.size(), 1u);
    EXPECT_EQ(ext.step.actions[0].new_path, dir / "c_1.jpg");
    make_files(dir, {"a.png"});
    auto changed_ext = rename_batch(rows_for(dir, {"c.jpg"}), replace_settings("c.jpg", "a.png"));
    ASSERT_EQ(changed_ext.step.actions.size(), 1u);
    // The suffix goes before the extension of the new name, not that of the old one.
    EXPECT_EQ(changed_ext.step.actions[0].new_path, dir / "a_1.png");
  }
  {  // nothing selected, empty pattern, empty find text
    TempDir dir;
    make_files(dir, {"a.jpg"});
    auto rows = rows_for(dir, {"a.jpg"});
    rows[0].selected = false;
    EXPECT_TRUE(rename_batch(rows, pattern_settings("n_#")).step.actions.empty());
    EXPECT_TRUE(rename_batch(rows_for(dir, {"a.jpg"}), pattern_settings("")).step.actions.empty());
    EXPECT_TRUE(rename_batch(rows_for(dir, {"a.jpg"}), replace_settings("", "x")).step.actions.empty());
    EXPECT_EQ(names_in(dir.str()), (std::set<std::string>{"a.jpg"}));
  }
}

TEST(RenameBatch, NameTakenBetweenSearchAndRenameIsNeverOverwritten) {
  TempDir dir;
  make_files(dir, {"a.jpg", "b.jpg"});
  // Counts the calls of the hook; only the first two create a file.
  int intruded = 0;
  // The hook takes n_1.jpg and then n_1_1.jpg just ahead of the batch, so two renames are refused
  // and the third try, n_1_2.jpg, succeeds.
  auto out = rename_batch(rows_for(dir, {"a.jpg", "b.jpg"}), pattern_settings("n_#"), nullptr,
                          [&](const std::string& target) {
                            // Another program creates the very name we are about to take.
                            if (intruded++ < 2) write_file(target, "outsider");
                          });
  EXPECT_EQ(out.failures, 0);
  ASSERT_EQ(out.step.actions.size(), 2u);
  EXPECT_EQ(read_file(dir / "n_1.jpg"), "outsider");
  EXPECT_EQ(read_file(dir / "n_1_1.jpg"), "outsider");
  EXPECT_EQ(read_file(dir / "n_1_2.jpg"), "a.jpg");
  // The tries for a.jpg used up no number, so b.jpg still gets 2.
  EXPECT_EQ(read_file(dir / "n_2.jpg"), "b.jpg");
}

TEST(RenameBatch, ConcurrentCreatorLosesNothing) {
  TempDir dir;
  const int n = 300;
  std::vector<BatchRow> rows;
  for (int i = 0; i < n; ++i) {
    const std::string name = "src" + std::to_string(i) + ".jpg";
    write_file(dir / name, name);
    rows.push_back({dir / name, name, true});
  }
  std::atomic<bool> stop{false};
  std::atomic<int> created{0};
  std::thread intruder([&] {
    while (!stop) {
      for (int i = 1; i <= n && !stop; ++i) {
        const std::string path = dir / ("img_" + std::to_string(i) + ".jpg");
        // O_EXCL creates the file only where the name is free. The intruder therefore cannot write
        // into a renamed image, and created counts exactly the files it made.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) {
          ::write(fd, "outsider", 8);
          ::close(fd);
          ++created;
        }
      }
    }
  });
  auto out = rename_batch(rows, pattern_settings("img_#"));
  stop = true;
  // Must come before the counting, as the thread could otherwise still add files while the folder
  // is read.
  intruder.join();
  EXPECT_EQ(out.failures, 0);
  EXPECT_EQ(out.step.actions.size(), static_cast<std::size_t>(n));
  int outsiders = 0, ours = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    const std::string content = read_file(e.path().string());
    if (content == "outsider") ++outsiders;
    else ++ours;
  }
  // Fewer outsiders than were created would mean that the batch replaced one; the next check shows
  // the same for the 300 images.
  EXPECT_EQ(outsiders, created.load());
  EXPECT_EQ(ours, n);
}

TEST(UndoRenames, MissingFilesPassOverAndTakenNamesStayForLater) {
  TempDir dir;
  make_files(dir, {"a.jpg", "b.jpg", "c.jpg"});
  auto out = rename_batch(rows_for(dir, {"a.jpg", "b.jpg", "c.jpg"}), pattern_settings("n_#"));
  ASSERT_EQ(out.step.actions.size(), 3u);
  fs::remove(dir / "n_1.jpg");            // the image of a.jpg deleted since
  write_file(dir / "b.jpg", "outsider");  // b.jpg's old name taken by another file
  UndoOutcome back = undo_renames(out.step);
  // Only b.jpg counts as a failure. The deleted n_1.jpg is passed over and is not kept either,
  // since trying again could not bring it back.
  EXPECT_EQ(back.failures, 1);
  ASSERT_EQ(back.kept.actions.size(), 1u);
  EXPECT_EQ(back.kept.actions[0].new_path, dir / "n_2.jpg");
  EXPECT_NE(back.first_failure.find("is taken"), std::string::npos) << back.first_failure;
  EXPECT_EQ(read_file(dir / "b.jpg"), "outsider");
  EXPECT_EQ(read_file(dir / "n_2.jpg"), "b.jpg");
  // The failure before it does not stop the undo: c.jpg still gets its name back.
  EXPECT_EQ(read_file(dir / "c.jpg"), "c.jpg");
  fs::remove(dir / "b.jpg");
  // With the outsider gone, the kept move alone is enough to finish the undo.
  UndoOutcome retry = undo_renames(back.kept);
  EXPECT_EQ(retry.failures, 0);
  EXPECT_EQ(read_file(dir / "b.jpg"), "b.jpg");
}

TEST(FailureTexts, CountAndReason) {
  // The reason is passed without a full stop; the text adds it.
  EXPECT_EQ(batch_failure_text(2, "\u201ca.jpg\u201d: Permission denied"),
            "2 images could not be renamed. \u201ca.jpg\u201d: Permission denied.");
  UndoOutcome failed;
  failed.failures = 1;
  failed.first_failure = "x";
  EXPECT_EQ(undo_text(failed), "1 file could not be moved back. x.");
  // Files left alone are counted apart from failures and get a sentence of their own.
  failed.left_alone = 2;
  EXPECT_EQ(undo_text(failed),
            "1 file could not be moved back. x. 2 files were left alone: changed, replaced or removed since the batch.");
  UndoOutcome none;
  none.nothing_found = true;
  EXPECT_NE(undo_text(none).find("Nothing was moved back"), std::string::npos);
  // An outcome with nothing set reads as a complete success.
  EXPECT_EQ(undo_text(UndoOutcome{}), "Undo Finished.");
}
