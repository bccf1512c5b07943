// The no-overwrite rename on file systems that lack the kernel's no-replace
// flag (FUSE), hard links (FAT, exFAT) and letter case (FAT, exFAT).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "loading/folder_scan.h"
#include "names/disk_names.h"
#include "renaming/batch.h"
#include "renaming/undo_renames.h"
#include "renaming/rename_file.h"
#include "support/fuse_mount.h"
#include "support/naming_settings.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

// Each TEST_P below runs once for every kind in the suite's list, so it may rely only on what all
// three file systems offer. A test that needs more has to look at GetParam() first, as the last
// one in this file does.
class FuseRename : public ::testing::TestWithParam<Kind> {};

TEST_P(FuseRename, NeverReplacesAndClashesGetSuffixes) {
  FuseMount m(GetParam());
  MOUNT_OR_SKIP(m);
  write_file(m.path("p_2.jpg"), "two");
  write_file(m.path("p_1.jpg"), "one");
  // The target exists, so the call has to come back with EEXIST. Both files are read afterwards
  // because a plain rename() would replace p_1.jpg without any error.
  EXPECT_EQ(rename_no_replace(m.path("p_2.jpg"), m.path("p_1.jpg")), EEXIST);
  EXPECT_EQ(read_file(m.path("p_1.jpg")), "one");
  EXPECT_EQ(read_file(m.path("p_2.jpg")), "two");

  write_file(m.path("a.jpg"), "a");
  write_file(m.path("p_3.jpg"), "outside");  // held by a file the batch leaves
  NamingSettings s;
  // Rows are numbered in their order, so p_2.jpg becomes p_1, p_1.jpg becomes p_2 and a.jpg
  // becomes p_3. The last name is taken by a file that is no row of the batch, so a.jpg ends as
  // p_3_1.jpg.
  s.pattern = "p_#";
  // A swap through a temporary name, and a clash settled by a suffix.
  std::vector<BatchRow> rows{{m.path("p_2.jpg"), "p_2.jpg", true},
                             {m.path("p_1.jpg"), "p_1.jpg", true},
                             {m.path("a.jpg"), "a.jpg", true}};
  BatchOutcome out = rename_batch(rows, s);
  EXPECT_EQ(out.failures, 0) << out.first_failure;
  EXPECT_EQ(names_in(m.dir()), (std::set<std::string>{"p_1.jpg", "p_2.jpg", "p_3.jpg", "p_3_1.jpg"}));
  // The swapped names are the same set before and after, so only the contents show that the swap
  // took place.
  EXPECT_EQ(read_file(m.path("p_1.jpg")), "two");
  EXPECT_EQ(read_file(m.path("p_2.jpg")), "one");
  EXPECT_EQ(read_file(m.path("p_3_1.jpg")), "a");
  // The undo works from the step the batch returned. It has to swap the first two files back,
  // while p_3.jpg keeps its content through both directions.
  UndoOutcome back = undo_renames(out.step);
  EXPECT_EQ(back.failures, 0) << back.first_failure;
  EXPECT_EQ(names_in(m.dir()), (std::set<std::string>{"a.jpg", "p_1.jpg", "p_2.jpg", "p_3.jpg"}));
  EXPECT_EQ(read_file(m.path("p_2.jpg")), "two");
  EXPECT_EQ(read_file(m.path("p_3.jpg")), "outside");
}

INSTANTIATE_TEST_SUITE_P(FileSystems, FuseRename,
                         ::testing::Values(Kind::Bindfs, Kind::Fat, Kind::Exfat), kind_name);

// Tests that need a file system where two spellings of a name reach the same file, so the suite is
// instantiated for Fat and Exfat only.
class CaseInsensitive : public ::testing::TestWithParam<Kind> {};

TEST_P(CaseInsensitive, CaseOnlyRenameAndUndo) {
  FuseMount m(GetParam());
  MOUNT_OR_SKIP(m);
  write_file(m.path("IMG_0001.JPG"), "photo");
  // Checks the premise first: where case matters, the rename below would be an ordinary one and
  // would prove nothing.
  ASSERT_TRUE(fs::exists(m.path("img_0001.jpg"))) << "expected a case-insensitive file system";
  // On this disk the new name already exists, because it is the source file itself. The batch must
  // not take that for a clash, which would fail the row or give the name a suffix.
  BatchOutcome out = rename_batch({{m.path("IMG_0001.JPG"), "IMG_0001.JPG", true}},
                                  replace_settings("IMG_0001.JPG", "img_0001.jpg"));
  EXPECT_EQ(out.failures, 0) << out.first_failure;
  ASSERT_EQ(out.step.actions.size(), 1u);
  EXPECT_EQ(out.step.actions[0].new_path, m.path("img_0001.jpg"));
  // The listing shows the spelling stored on the disk, whereas an existence check would accept
  // either one.
  EXPECT_EQ(names_in(m.dir()), (std::set<std::string>{"img_0001.jpg"}));
  EXPECT_EQ(read_file(m.path("img_0001.jpg")), "photo");
  UndoOutcome back = undo_renames(out.step);
  EXPECT_EQ(back.failures, 0) << back.first_failure;
  EXPECT_EQ(names_in(m.dir()), (std::set<std::string>{"IMG_0001.JPG"}));
}

TEST_P(CaseInsensitive, NameHeldByAnotherFileUnderOtherCase) {
  FuseMount m(GetParam());
  MOUNT_OR_SKIP(m);
  write_file(m.path("A.JPG"), "a");
  write_file(m.path("b.jpg"), "b");
  // Here b.jpg should become a.jpg, a name this disk finds held by A.JPG. Unlike the case-only
  // rename, the holder is another file, so the clash is real and the suffix gives a_1.jpg.
  BatchOutcome out = rename_batch({{m.path("b.jpg"), "b.jpg", true}}, replace_settings("b", "a"));
  EXPECT_EQ(out.failures, 0) << out.first_failure;
  EXPECT_EQ(names_in(m.dir()), (std::set<std::string>{"A.JPG", "a_1.jpg"}));
  EXPECT_EQ(read_file(m.path("A.JPG")), "a");
  EXPECT_EQ(read_file(m.path("a_1.jpg")), "b");
}

TEST_P(CaseInsensitive, CaseOnlyRenameOfAGroupAndUndo) {
  FuseMount m(GetParam());
  MOUNT_OR_SKIP(m);
  // Each file holds its own old name, so reading it later tells which file arrived under which new
  // name.
  for (const char* n : {"img_7.jpg", "img_7.cr2", "img_7.jpg.xmp"}) write_file(m.path(n), n);
  const FolderScan scan = scan_folder(m.dir());
  ASSERT_EQ(scan.companions.count("img_7.jpg"), 1u);
  // The raw file and the sidecar reach the batch only through the companions in this row. Without
  // them the photo alone would be renamed.
  BatchRow row{m.path("img_7.jpg"), "img_7.jpg", true, {}, scan.companions.at("img_7.jpg").own};
  BatchOutcome out = rename_batch({row}, replace_settings("img", "IMG"));
  EXPECT_EQ(out.failures, 0) << out.first_failure;
  EXPECT_EQ(names_in(m.dir()), (std::set<std::string>{"IMG_7.jpg", "IMG_7.cr2", "IMG_7.jpg.xmp"}));
  EXPECT_EQ(read_file(m.path("IMG_7.cr2")), "img_7.cr2");
  EXPECT_EQ(read_file(m.path("IMG_7.jpg.xmp")), "img_7.jpg.xmp");
  UndoOutcome back = undo_renames(out.step);
  EXPECT_EQ(back.failures, 0) << back.first_failure;
  EXPECT_EQ(names_in(m.dir()), (std::set<std::string>{"img_7.jpg", "img_7.cr2", "img_7.jpg.xmp"}));
}

INSTANTIATE_TEST_SUITE_P(FileSystems, CaseInsensitive, ::testing::Values(Kind::Fat, Kind::Exfat),
                         kind_name);

TEST_P(FuseRename, NamesTheDiskRefusesAreLeftOutWithThatReasonAndTheRestRenamed) {
  FuseMount m(GetParam());
  MOUNT_OR_SKIP(m);
  const bool refuses = GetParam() != Kind::Bindfs;
  EXPECT_EQ(disk_refuses_windows_names(m.dir()), refuses);
  TempDir plain;
  EXPECT_FALSE(disk_refuses_windows_names(plain.str()));
  // The rest needs a disk that turns such names down, so the Bindfs run ends here.
  if (!refuses) return;
  write_file(m.path("a.jpg"), "a");
  write_file(m.path("b.jpg"), "b");
  NamingSettings s;
  s.mode = NamingMode::Replace;
  s.find = "a";
  // FAT and exFAT allow no colon in a name. Replacing the "a" turns a.jpg into 12:30.jpg, while
  // b.jpg contains no "a" and so is not touched by this batch.
  s.replacement = "12:30";
  BatchOutcome out = rename_batch({{m.path("a.jpg"), "a.jpg", true}, {m.path("b.jpg"), "b.jpg", true}}, s);
  EXPECT_EQ(out.failures, 1);
  EXPECT_EQ(out.first_failure, "\u201ca.jpg\u201d: \u201c12:30.jpg\u201d cannot be a name on this disk");
  // A second batch on the same mount shows that an allowed name still goes through, with a.jpg
  // left under its old name by the refusal.
  s.find = "b";
  s.replacement = "c";
  EXPECT_EQ(rename_batch({{m.path("b.jpg"), "b.jpg", true}}, s).failures, 0);
  EXPECT_EQ(names_in(m.dir()), (std::set<std::string>{"a.jpg", "c.jpg"}));
}
