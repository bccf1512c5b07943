// RAWs and sidecars found beside their images, planned and moved with them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>

#include "loading/folder_scan.h"
#include "names/companions.h"
#include "names/live_photos.h"
#include "names/name_parts.h"
#include "renaming/batch.h"
#include "renaming/name_plan.h"
#include "renaming/undo_renames.h"
#include "support/naming_settings.h"
#include "support/immutable.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using Groups = std::map<std::string, std::pair<std::vector<std::string>, std::vector<std::string>>>;

// "name" a file holding its name, "name/" a folder, "name|" a FIFO,
// "name@" a link to the first file.
Groups groups_of(std::initializer_list<const char*> entries) {
  TempDir dir;
  std::string first;
  // Taken by copy, since the marker at its end is cut off before the name is used on disk.
  for (std::string e : entries) {
    const char kind = e.back();
    if (kind == '/' || kind == '|' || kind == '@') e.pop_back();
    if (kind == '/')
      fs::create_directory(dir / e);
    else if (kind == '|')
      ::mkfifo((dir / e).c_str(), 0600);
    else if (kind == '@')
      fs::create_symlink(dir / first, dir / e);
    else
      write_file(dir / e, e);
    // Set after the entry is made, so a link needs a plain entry before it in the list to have a
    // target.
    if (first.empty()) first = e;
  }
  Groups groups;
  // An image without companions has no entry here, which is why such cases expect an empty map.
  // The first list holds what belongs to this image alone, the second what another image claims
  // too.
  for (const auto& [image, c] : scan_folder(dir.str()).companions) groups[image] = {c.own, c.shared};
  return groups;
}

// The entries are a view of an array that lives as long as the table it was written in. A case
// copied out of its table and kept longer would point at nothing.
struct ListingCase {
  const char* what;
  std::initializer_list<const char*> entries;
  Groups groups;
};

}  // namespace

TEST(Companions, FoundFromTheListing) {
  using V = std::vector<std::string>;
  // The lists are in byte order, so capitals come first: b.THM stands before b.dop. A stem claimed
  // twice shares its RAW and the RAW's sidecar between both images, but IMG_1.jpg.xmp carries one
  // image's full name and stays that image's own. A sidecar named after a RAW counts only with the
  // RAW there: f.CR2.xmp alone belongs to nothing.
  const ListingCase cases[] = {
      {"RAW and JPEG", {"IMG_0042.JPG", "IMG_0042.CR2"}, {{"IMG_0042.JPG", {V{"IMG_0042.CR2"}, V{}}}}},
      {"both sidecar styles", {"a.jpg", "a.xmp", "a.jpg.pp3"}, {{"a.jpg", {V{"a.jpg.pp3", "a.xmp"}, V{}}}}},
      {"a RAW's sidecar and several more",
       {"b.jpg", "b.NEF", "b.NEF.xmp", "b.dop", "b.on1", "b.THM"},
       {{"b.jpg", {V{"b.NEF", "b.NEF.xmp", "b.THM", "b.dop", "b.on1"}, V{}}}}},
      {"letter case of the extension", {"c.png", "c.Cr2", "c.XMP", "c.aAe"}, {{"c.png", {V{"c.Cr2", "c.XMP", "c.aAe"}, V{}}}}},
      {"a folder and a FIFO are not members", {"d.jpg", "d.cr2/", "d.xmp|"}, {}},
      {"a link is not a member", {"g.jpg", "g.xmp@"}, {}},
      {"a stem claimed twice",
       {"IMG_1.jpg", "IMG_1.png", "IMG_1.CR2", "IMG_1.CR2.xmp", "IMG_1.jpg.xmp"},
       {{"IMG_1.jpg", {V{"IMG_1.jpg.xmp"}, V{"IMG_1.CR2", "IMG_1.CR2.xmp"}}},
        {"IMG_1.png", {V{}, V{"IMG_1.CR2", "IMG_1.CR2.xmp"}}}}},
      {"no companions: stems compare byte-exactly", {"e.jpg", "E.CR2", "e_2.cr2", "e.txt", "e.jpg.txt"}, {}},
      {"a RAW's sidecar without the RAW", {"f.jpg", "f.CR2.xmp"}, {}},
      {"an image is never another's companion", {"h.jpg", "h.png"}, {}},
  };
  for (const ListingCase& c : cases) EXPECT_EQ(groups_of(c.entries), c.groups) << c.what;
}

TEST(Companions, NewNamesAndTheNote) {
  // The image's stem is swapped and the rest of the companion's name is kept: IMG_7 gives way to
  // image_001, and .CR2 or .CR2.xmp follows it.
  EXPECT_EQ(companion_new_name("IMG_7.JPG", "image_001.JPG", "IMG_7.CR2"), "image_001.CR2");
  EXPECT_EQ(companion_new_name("IMG_7.JPG", "image_001.JPG", "IMG_7.CR2.xmp"), "image_001.CR2.xmp");
  // A companion that begins with the image's full name takes the new full name, extension
  // included. So .JPG turns into .jpg here although no letter case was asked for.
  EXPECT_EQ(companion_new_name("IMG_7.JPG", "image_001.jpg", "IMG_7.JPG.xmp"), "image_001.jpg.xmp");
  EXPECT_EQ(companion_new_name("IMG_7.JPG", "image_001_2.JPG", "IMG_7.xmp"), "image_001_2.xmp");
  // Under a letter case, what the companion keeps of its own name takes it.
  struct Cased {
    const char *new_image, *companion;
    ExtensionCase letter_case;
    const char* expected;
  } cased[] = {
      {"x_1.jpg", "IMG_7.CR2", ExtensionCase::Lower, "x_1.cr2"},
      {"x_1.jpg", "IMG_7.CR2.XMP", ExtensionCase::Lower, "x_1.cr2.xmp"},
      {"x_1.jpg", "IMG_7.JPG.XMP", ExtensionCase::Lower, "x_1.jpg.xmp"},
      {"X_1.JPG", "IMG_7.cr2.xmp", ExtensionCase::Upper, "X_1.CR2.XMP"},
      {"x_1.JPG", "IMG_7.Cr2", ExtensionCase::Keep, "x_1.Cr2"},
      {"caf\xe9.jpg", "IMG_7.\xc9X", ExtensionCase::Lower, "caf\xe9.\xc9x"},  // other bytes stay
  };
  // The new image name arrives with its case already settled, and the case is applied to what the
  // companion adds: .CR2.XMP becomes .cr2.xmp after x_1. Under Keep, .Cr2 stays as it was.
  for (const Cased& c : cased)
    EXPECT_EQ(companion_new_name("IMG_7.JPG", c.new_image, c.companion, c.letter_case), c.expected) << c.companion;
  // The note lists what follows the stem, in capitals whatever the file has: IMG_7.xmp shows as
  // +XMP. Shared files come in a part of their own, because they are not renamed.
  EXPECT_EQ(companions_note("IMG_7.JPG", {{"IMG_7.CR2", "IMG_7.xmp"}, {}}), " | +CR2 +XMP");
  EXPECT_EQ(companions_note("IMG_7.JPG", {{"IMG_7.JPG.pp3"}, {"IMG_7.nef"}}),
            " | +JPG.PP3 | shared with another image, left alone: +NEF");
  EXPECT_EQ(companions_note("IMG_7.JPG", {}), "");
}

TEST(Companions, AGroupTakesTheFirstSuffixFreeForEveryMember) {
  // The rows hold pointers to these vectors, so they are named variables that outlive the call to
  // plan_names.
  const std::vector<std::string> raw_z{"z.CR2"}, raw_u{"u.CR2"};
  // z's wanted name is free, its RAW's is not: the whole group moves on.
  const std::vector<PlanRow> rows{{"z.jpg", "p.jpg", true, &raw_z}, {"u.png", "u.png", false, &raw_u}};
  // The second argument is the folder's listing. The name p.jpg is free in it, but z.CR2 would
  // become p.CR2, which is held, so both members go to p_1. The row for u.png is unchecked and
  // wants its own name.
  const std::vector<PlannedName> plan = plan_names(rows, {"z.jpg", "z.CR2", "u.png", "u.CR2", "p.CR2"});
  EXPECT_EQ(plan[0].name, "p_1.jpg");
  // Taken stands for a name held by a file in the folder; the clash with an earlier row further
  // down gives Conflict instead.
  EXPECT_EQ(plan[0].state, RowState::Taken);
  EXPECT_EQ(plan[0].companions, std::vector<std::string>{"p_1.CR2"});
  // A later group may not take a name an earlier group's RAW got.
  const std::vector<std::string> raw_a{"a.NEF"}, raw_b{"b.NEF"};
  const std::vector<PlannedName> chain =
      plan_names({{"a.jpg", "x.jpg", true, &raw_a}, {"b.png", "x.png", true, &raw_b}, {"c.png", "y.png", true, nullptr}},
                 {"a.jpg", "a.NEF", "b.png", "b.NEF", "c.png"});
  EXPECT_EQ(chain[0].companions, std::vector<std::string>{"x.NEF"});
  // Nothing holds x.png itself. The RAW b.NEF would need x.NEF, which the first group has just
  // been given, so the whole second group becomes x_1.
  EXPECT_EQ(chain[1].name, "x_1.png");
  EXPECT_EQ(chain[1].state, RowState::Conflict);
  EXPECT_EQ(chain[1].companions, std::vector<std::string>{"x_1.NEF"});
  // A null companion list is a row with no group: it takes its wanted name, and the clash before
  // it leaves no mark on it.
  EXPECT_EQ(chain[2].name, "y.png");
}

namespace {

// Each file holds its original name, so contents tell who went where.
void make_files(const TempDir& dir, std::initializer_list<const char*> names) {
  for (const char* n : names) write_file(dir / n, n);
}

// The batch's rows as the window makes them: images, their companions from the listing.
std::vector<BatchRow> group_rows(const TempDir& dir, std::initializer_list<std::pair<const char*, bool>> images) {
  // Needs the files to be on disk already, as the companions come from a scan and not from the
  // caller.
  const FolderScan scan = scan_folder(dir.str());
  std::vector<BatchRow> rows;
  for (const auto& [name, checked] : images) {
    BatchRow row{dir / name, name, checked, {}, {}};
    // Passes on the companions this image has to itself; the shared ones are left out and so stay
    // where they are. An image the scan has no entry for keeps an empty list.
    if (auto it = scan.companions.find(name); it != scan.companions.end()) row.companions = it->second.own;
    rows.push_back(std::move(row));
  }
  return rows;
}

// Maps each present name to the file's original one, since make_files writes the name as content.
// A pair {"p_1.jpg", "p_2.jpg"} in an expected map therefore reads: now p_1.jpg, once p_2.jpg.
std::map<std::string, std::string> contents(const TempDir& dir) {
  std::map<std::string, std::string> out;
  for (const std::string& name : names_in(dir.str())) out[name] = read_file(dir / name);
  return out;
}

}  // namespace

TEST(GroupBatch, ChainsAndClashesBetweenGroupsAndUndo) {
  TempDir dir;
  make_files(dir, {"p_2.jpg", "p_2.CR2", "p_2.xmp", "p_1.jpg", "p_1.CR2", "p_1.jpg.xmp", "z.jpg", "z.CR2",
                   "z.CR2.xmp", "p_3.png", "p_3.CR2", "notes.txt"});
  const auto before = contents(dir);
  // Two groups swap their names; z's wanted name is free but its RAW's is
  // held by an unchecked image's RAW.
  std::vector<BatchRow> rows = group_rows(dir, {{"p_2.jpg", true}, {"p_1.jpg", true}, {"z.jpg", true}, {"p_3.png", false}});
  // Rows are numbered in order: p_2.jpg wants p_1, p_1.jpg wants p_2, so each waits for the
  // other's names. The third row wants p_3.jpg, but p_3.CR2 belongs to the unchecked p_3.png, and
  // its three files go to p_3_1.
  BatchOutcome out = rename_batch(rows, pattern_settings("p_#"));
  ASSERT_EQ(out.failures, 0) << out.first_failure;
  const std::map<std::string, std::string> expected{
      {"p_1.jpg", "p_2.jpg"},       {"p_1.CR2", "p_2.CR2"},     {"p_1.xmp", "p_2.xmp"},
      {"p_2.jpg", "p_1.jpg"},       {"p_2.CR2", "p_1.CR2"},     {"p_2.jpg.xmp", "p_1.jpg.xmp"},
      {"p_3_1.jpg", "z.jpg"},       {"p_3_1.CR2", "z.CR2"},     {"p_3_1.CR2.xmp", "z.CR2.xmp"},
      {"p_3.png", "p_3.png"},       {"p_3.CR2", "p_3.CR2"},     {"notes.txt", "notes.txt"}};
  EXPECT_EQ(contents(dir), expected);
  // Three groups of three files. A file that passes through a temporary name in the swap still
  // counts as one action, from its old name to its final one.
  EXPECT_EQ(out.step.actions.size(), 9u);

  UndoOutcome back = undo_renames(out.step);
  EXPECT_EQ(back.failures, 0) << back.first_failure;
  EXPECT_EQ(contents(dir), before);
}

TEST(GroupBatch, AnExtensionCaseReachesEveryMemberAndUndoBringsTheOldCaseBack) {
  TempDir dir;
  make_files(dir, {"A.JPG", "A.CR2", "A.JPG.XMP", "B.jpg", "B.Nef"});
  const auto before = contents(dir);
  NamingSettings settings = pattern_settings("x_#");
  settings.extension_case = ExtensionCase::Lower;
  // Taken between the preview and the move: the group's suffixed names
  // keep the case too.
  bool taken = false;
  // Called with the path a file is about to be moved to. It puts a foreign file there just before
  // the move, after the plan has found the name free, and the flag makes it do so a single time.
  const auto take = [&](const std::string& target) {
    if (!taken && fs::path(target).filename() == "x_2.jpg") taken = true, write_file(dir / "x_2.jpg", "late");
  };
  BatchOutcome out = rename_batch(group_rows(dir, {{"A.JPG", true}, {"B.jpg", true}}), settings, nullptr, take);
  // A name lost at the last moment is no failure: B's group moves on to x_2_1 with both members,
  // and B.Nef still ends in .nef.
  ASSERT_EQ(out.failures, 0) << out.first_failure;
  const std::map<std::string, std::string> expected{{"x_1.jpg", "A.JPG"},   {"x_1.cr2", "A.CR2"},
                                                    {"x_1.jpg.xmp", "A.JPG.XMP"}, {"x_2.jpg", "late"},
                                                    {"x_2_1.jpg", "B.jpg"}, {"x_2_1.nef", "B.Nef"}};
  EXPECT_EQ(contents(dir), expected);
  UndoOutcome back = undo_renames(out.step);
  EXPECT_EQ(back.failures, 0) << back.first_failure;
  // The late file is not part of the step, so undo leaves it in place. It has to go before the
  // folder can match its first state.
  fs::remove(dir / "x_2.jpg");
  EXPECT_EQ(contents(dir), before);
}

TEST(GroupBatch, AMemberThatCannotMoveKeepsItsGroupTogether) {
  TempDir dir;
  make_files(dir, {"a.jpg", "a.CR2", "b.jpg", "b.CR2", "b.xmp", "c.jpg", "c.ARW"});
  // Declared after the folder, so it is destroyed first; a file that is still immutable could not
  // be deleted with the folder. The flag makes the rename of b.xmp fail while its neighbours can
  // move.
  Immutable stuck(dir / "b.xmp");
  if (!stuck.ok) GTEST_SKIP() << "this file system keeps no immutable flag";
  std::vector<BatchRow> rows = group_rows(dir, {{"a.jpg", true}, {"b.jpg", true}, {"c.jpg", true}});
  BatchOutcome out = rename_batch(rows, pattern_settings("n_#"));
  // Failures are counted by group: b's three files stay, and that is one.
  EXPECT_EQ(out.failures, 1);
  // The group is named, and so is the member that held it back.
  EXPECT_NE(out.first_failure.find("\u201cb.jpg\u201d and its companion files keep their names: \u201cb.xmp\u201d"),
            std::string::npos)
      << out.first_failure;
  // The numbers come from the rows, not from what succeeded. The third row keeps n_3 although
  // nothing got n_2.
  const std::map<std::string, std::string> expected{{"n_1.jpg", "a.jpg"}, {"n_1.CR2", "a.CR2"},
                                                    {"b.jpg", "b.jpg"},   {"b.CR2", "b.CR2"},
                                                    {"b.xmp", "b.xmp"},   {"n_3.jpg", "c.jpg"},
                                                    {"n_3.ARW", "c.ARW"}};
  EXPECT_EQ(contents(dir), expected);
  EXPECT_EQ(out.step.actions.size(), 4u);  // b's moves went back: nothing of b to undo
  // Runs while b.xmp is still immutable, and works because the step holds the moves of a and c
  // alone.
  UndoOutcome back = undo_renames(out.step);
  EXPECT_EQ(back.failures, 0) << back.first_failure;
  EXPECT_EQ(names_in(dir.str()), (std::set<std::string>{"a.jpg", "a.CR2", "b.jpg", "b.CR2", "b.xmp", "c.jpg", "c.ARW"}));
}

TEST(GroupBatch, AGroupThatCannotWaitStaysAndTheOneAfterItsNamesMovesOn) {
  TempDir dir;
  make_files(dir, {"p_2.jpg", "p_2.CR2", "p_1.jpg", "p_1.CR2"});
  Immutable stuck(dir / "p_2.CR2");
  if (!stuck.ok) GTEST_SKIP() << "this file system keeps no immutable flag";
  // p_2's group must wait under temporary names for p_1's, and its RAW
  // cannot: it stays whole, and p_1's group finds p_2's names still held.
  BatchOutcome out = rename_batch(group_rows(dir, {{"p_2.jpg", true}, {"p_1.jpg", true}}), pattern_settings("p_#"));
  // The one failure is p_2's group. That p_1's group ends under p_2_1 instead of p_2 is a detour,
  // not a failure.
  EXPECT_EQ(out.failures, 1) << out.first_failure;
  EXPECT_NE(out.first_failure.find("\u201cp_2.jpg\u201d and its companion files keep their names"), std::string::npos)
      << out.first_failure;
  const std::map<std::string, std::string> expected{
      {"p_2.jpg", "p_2.jpg"}, {"p_2.CR2", "p_2.CR2"}, {"p_2_1.jpg", "p_1.jpg"}, {"p_2_1.CR2", "p_1.CR2"}};
  EXPECT_EQ(contents(dir), expected);
  // Some of p_2's group may have had a temporary name before its RAW refused; the count shows that
  // these were given back.
  EXPECT_EQ(names_in(dir.str()).size(), 4u);  // no temporary name left
  UndoOutcome back = undo_renames(out.step);
  EXPECT_EQ(back.failures, 0) << back.first_failure;
  EXPECT_EQ(names_in(dir.str()), (std::set<std::string>{"p_1.jpg", "p_1.CR2", "p_2.jpg", "p_2.CR2"}));
}

TEST(LivePhotos, PairedByStemByHevcAndByIdentifierAndRefusedWhenTheyDiffer) {
  using Ids = std::map<std::string, std::string>;
  struct Case {
    const char* what;
    std::vector<std::string> stills, movies;
    // A file missing from this map has no identifier, which differs from having one that
    // disagrees.
    Ids ids;
    // From the still to its movie.
    std::map<std::string, std::string> pairs;
    // Holds files whose stems match but whose identifiers contradict each other, both the still
    // and the movie. Files left unpaired because the choice is ambiguous, such as two stills of
    // one stem with no identifier, are not in it.
    std::set<std::string> refused;
  } cases[] = {
      {"one stem", {"IMG_1.HEIC"}, {"IMG_1.MOV"}, {}, {{"IMG_1.HEIC", "IMG_1.MOV"}}, {}},
      {"the stem plus _HEVC", {"IMG_1.HEIC"}, {"IMG_1_HEVC.MOV"}, {}, {{"IMG_1.HEIC", "IMG_1_HEVC.MOV"}}, {}},
      {"one identifier, other names",
       {"IMG_1.HEIC", "IMG_2.JPG"},
       {"MOVIE_9.MOV"},
       {{"IMG_2.JPG", "X"}, {"MOVIE_9.MOV", "X"}},
       {{"IMG_2.JPG", "MOVIE_9.MOV"}},
       {}},
      {"one stem, identifiers that differ",
       {"IMG_1.HEIC"},
       {"IMG_1.MOV"},
       {{"IMG_1.HEIC", "A"}, {"IMG_1.MOV", "B"}},
       {},
       {"IMG_1.HEIC", "IMG_1.MOV"}},
      {"the own stem first, the _HEVC one stays",
       {"IMG_1.HEIC"},
       {"IMG_1_HEVC.MOV", "IMG_1.MOV"},
       {},
       {{"IMG_1.HEIC", "IMG_1.MOV"}},
       {}},
      {"a copy's suffix is not taken off", {"IMG_1.HEIC"}, {"IMG_1 (2).MOV"}, {}, {}, {}},
      {"two stills of one stem, told apart by the identifier",
       {"IMG_1.HEIC", "IMG_1.JPG"},
       {"IMG_1.MOV"},
       {{"IMG_1.JPG", "J"}, {"IMG_1.MOV", "J"}},
       {{"IMG_1.JPG", "IMG_1.MOV"}},
       {}},
      {"two stills of one stem and no identifier: neither", {"IMG_1.HEIC", "IMG_1.JPG"}, {"IMG_1.MOV"}, {}, {}, {}},
      {"one identifier on two stills: neither",
       {"A.HEIC", "B.HEIC"},
       {"M.MOV"},
       {{"A.HEIC", "X"}, {"B.HEIC", "X"}, {"M.MOV", "X"}},
       {},
       {}},
  };
  for (const Case& c : cases) {
    // The callback supplies the identifier for a name, and an empty text where the file has none.
    // An identifier outranks the stem: MOVIE_9.MOV goes to IMG_2.JPG through the shared X, and of
    // two stills named IMG_1 the one with the movie's J gets it.
    const LivePairs pairs = pair_live_photos(c.stills, c.movies, [&](const std::string& name) {
      const auto it = c.ids.find(name);
      return it == c.ids.end() ? std::string() : it->second;
    });
    // Copied into an ordered map so that it can be compared with the table.
    const std::map<std::string, std::string> paired(pairs.movie_of.begin(), pairs.movie_of.end());
    EXPECT_EQ(paired, c.pairs) << c.what;
    std::set<std::string> refused;
    // Only the names are compared; what each was refused against is left out.
    for (const auto& [name, other] : pairs.refused) refused.insert(name);
    EXPECT_EQ(refused, c.refused) << c.what;
  }
}

TEST(LivePhotos, NamesOfMoviesMotionPhotosAndClipSidecars) {
  struct Case {
    const char *image, *new_image, *companion, *expected;
  } cases[] = {
      {"IMG_1.HEIC", "img_001.HEIC", "IMG_1.MOV", "img_001.MOV"},
      {"IMG_1.HEIC", "img_001.HEIC", "IMG_1_HEVC.MOV", "img_001.MOV"},
      {"IMG_1.HEIC", "img_001.HEIC", "MOVIE_9.mov", "img_001.mov"},
      {"IMG_1.HEIC", "img_001.HEIC", "IMG_1.AAE", "img_001.AAE"},
      {"IMG_1.HEIC", "img_001.HEIC", "IMG_1.HEIC.xmp", "img_001.HEIC.xmp"},
      {"PXL_1.MP.jpg", "img_001.MP.jpg", "PXL_1.dng", "img_001.dng"},
      {"C0001.MP4", "img_001.MP4", "C0001M01.XML", "img_001M01.XML"},
      {"C0001.MP4", "img_001.MP4", "C0001.XMP", "img_001.XMP"},
  };
  // A movie takes the new stem and its own extension even when its old name shares nothing with
  // the image, as MOVIE_9.mov does, and _HEVC is dropped on the way. A clip's XML keeps what
  // stands between stem and extension: C0001M01.XML becomes img_001M01.XML.
  for (const Case& c : cases) EXPECT_EQ(companion_new_name(c.image, c.new_image, c.companion), c.expected) << c.companion;
  // The .MP of a motion photo counts as part of the extension, so PXL_1.MP.jpg and PXL_1.dng have
  // the same stem and can be found as a pair.
  EXPECT_EQ(stem_of("PXL_20240101_012612027.MP.jpg"), "PXL_20240101_012612027");
  EXPECT_EQ(extension_of("PXL_1.mp.JPEG"), ".mp.JPEG");
  // With no dot before it, MP is the whole stem and not a marker.
  EXPECT_EQ(extension_of("MP.jpg"), ".jpg");
  // The marker counts before a JPEG extension in any letter case, but not before .mov.
  EXPECT_EQ(extension_of("clip.MP.mov"), ".mov");
  EXPECT_EQ(companions_note("IMG_1.HEIC", {{"IMG_1_HEVC.MOV", "IMG_1.AAE"}, {}}), " | +MOV +AAE");
}

TEST(LivePhotos, FoundInTheListingWithTheirSidecars) {
  using V = std::vector<std::string>;
  // The movie comes first in the list, ahead of byte order, and the other companions follow in
  // byte order. In the last case neither file gets a group, since a clip does not claim a RAW.
  const ListingCase cases[] = {
      {"a Live Photo with its edits", {"IMG_1.HEIC", "IMG_1.MOV", "IMG_1.AAE", "IMG_1.HEIC.xmp"},
       {{"IMG_1.HEIC", {V{"IMG_1.MOV", "IMG_1.AAE", "IMG_1.HEIC.xmp"}, V{}}}}},
      {"a motion photo and its RAW", {"PXL_1.MP.jpg", "PXL_1.dng"}, {{"PXL_1.MP.jpg", {V{"PXL_1.dng"}, V{}}}}},
      {"a camera's clip and its XML", {"C0001.MP4", "C0001M01.XML", "C0001.XMP"},
       {{"C0001.MP4", {V{"C0001.XMP", "C0001M01.XML"}, V{}}}}},
      {"a RAW goes with its picture, never with a clip", {"DSC_1.MOV", "DSC_1.NEF"}, {}},
  };
  for (const ListingCase& c : cases) EXPECT_EQ(groups_of(c.entries), c.groups) << c.what;
}

// A RAW alone is a photo of its own: the name it leaves is free for another
// photo's RAW, which waits for it rather than take a suffix or replace it.
TEST(GroupBatch, ACompanionsNameHeldByAPhotoOfTheBatchIsWaitedFor) {
  TempDir dir;
  make_files(dir, {"IMG_1.jpg", "IMG_1.CR2", "n_1.CR2"});
  const auto before = contents(dir);
  std::vector<BatchRow> rows = group_rows(dir, {{"IMG_1.jpg", true}, {"n_1.CR2", true}});
  // Checked before the move: without the RAW in the first row, the batch would have nothing to
  // wait for and the test would show nothing.
  ASSERT_EQ(rows[0].companions, std::vector<std::string>{"IMG_1.CR2"});
  BatchOutcome out = rename_batch(rows, pattern_settings("n_#"));
  ASSERT_EQ(out.failures, 0) << out.first_failure;
  // IMG_1.CR2 must become n_1.CR2, the present name of the second row's file. That file leaves for
  // n_2.CR2 in the same batch, so no suffix is needed.
  const std::map<std::string, std::string> expected{
      {"n_1.jpg", "IMG_1.jpg"}, {"n_1.CR2", "IMG_1.CR2"}, {"n_2.CR2", "n_1.CR2"}};
  EXPECT_EQ(contents(dir), expected);
  UndoOutcome back = undo_renames(out.step);
  EXPECT_EQ(back.failures, 0) << back.first_failure;
  EXPECT_EQ(contents(dir), before);
}
