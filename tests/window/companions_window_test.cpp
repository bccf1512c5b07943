// RAW+JPEG pairs and sidecars through the window: seen on the information
// line, renamed, undone and trashed with their images, or not at all.
#include <filesystem>
#include <map>
#include <set>

#include "support/desktop_env.h"
#include "window/window_fixture.h"

namespace fs = std::filesystem;

// Defined in actions_test.cpp outside its unnamed namespace, so both files have to be linked into
// one test program.
std::string trash_unavailable();  // with the trash tests

namespace {

// Maps names to contents, so comparing two of these shows a file that was lost, added, renamed or
// altered.
std::map<std::string, std::string> contents(const TempDir& dir) {
  std::map<std::string, std::string> out;
  for (const std::string& name : names_in(dir.str())) out[name] = read_file(dir / name);
  return out;
}

std::set<std::string> trashed() {
  std::set<std::string> s;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(trash_files_dir(), ec)) s.insert(e.path().filename().string());
  return s;
}

// The folder is a member, so a test can empty it and call make_folder again.
class CompanionsWindowTest : public WindowTest {
protected:
  // IMG_1 has a RAW and a sidecar; the RAW of IMG_2 fits two images.
  void make_folder() {
    write_image(dir / "IMG_1.JPG");
    write_image(dir / "IMG_2.jpg");
    write_image(dir / "IMG_2.png");
    // These files contain their own first name, so after a rename the content still tells which
    // file it was. IMG_2.CR2 matches both the .jpg and the .png and therefore goes with neither.
    for (const char* n : {"IMG_1.CR2", "IMG_1.JPG.xmp", "IMG_2.CR2", "notes.txt"}) write_file(dir / n, n);
    p().sort_combo.set_active(1);
    load(dir.str());
    ASSERT_EQ(filenames(), (std::vector<std::string>{"IMG_1.JPG", "IMG_2.jpg", "IMG_2.png"}));
  }
  TempDir dir;
};

}  // namespace

TEST_F(CompanionsWindowTest, SeenRenamedAndUndoneWithTheirImage) {
  make_folder();
  const auto before = contents(dir);
  // Companions are listed by extension in capitals; the sidecar keeps the image's extension in
  // front because its name is the full image name plus .xmp.
  EXPECT_NE(row(0).markup.find("KB | +CR2 +JPG.XMP"), std::string::npos) << row(0).markup;
  for (std::size_t i : {1, 2})
    EXPECT_NE(row(i).markup.find("shared with another image, left alone: +CR2"), std::string::npos) << row(i).markup;
  // The three are the two files of IMG_1 and the shared IMG_2.CR2, which is counted although it is
  // left alone; the other file is notes.txt.
  EXPECT_EQ(status_text(), "3 photos (3 companion files with them); 1 other file not shown");
  p().pattern_entry.set_text("trip_#");
  EXPECT_NE(row(0).markup.find(">trip_1.JPG<"), std::string::npos);
  apply();
  EXPECT_EQ(status_text(), "Rename Finished.");
  // New name to old name, which is also the content. The files of IMG_1 follow it to trip_1, while
  // the shared RAW and the notes keep their names.
  const std::map<std::string, std::string> expected{
      {"trip_1.CR2", "IMG_1.CR2"}, {"trip_1.JPG.xmp", "IMG_1.JPG.xmp"}, {"IMG_2.CR2", "IMG_2.CR2"},
      {"notes.txt", "notes.txt"}};
  for (const auto& [name, content] : expected) EXPECT_EQ(read_file(dir / name), content) << name;
  EXPECT_TRUE(fs::exists(dir / "trip_1.JPG") && fs::exists(dir / "trip_2.jpg") && fs::exists(dir / "trip_3.png"));
  // Applying starts a reload; it has to finish before the rows show the new names.
  WAIT_FOR(load_finished() && rows().size() == 3);
  EXPECT_NE(row(0).markup.find("+CR2 +JPG.XMP"), std::string::npos) << row(0).markup;  // found again under the new names
  undo();
  EXPECT_EQ(contents(dir), before);
}

TEST_F(CompanionsWindowTest, ExtensionLowerGivesEveryMemberLowerExtensionsAndUndoTheOldOnes) {
  write_image(dir / "A.JPG");
  write_file(dir / "A.CR2", "raw");
  p().pattern_entry.set_text("x_#");
  p().extension_combo.set_active(1);  // lower
  load(dir.str());
  EXPECT_NE(row(0).markup.find(">x_1.jpg<"), std::string::npos) << row(0).markup;
  apply();
  // The extension setting reaches the RAW too, so .CR2 becomes .cr2 along with the image's .jpg.
  EXPECT_EQ(names_in(dir.str()), (std::set<std::string>{"x_1.jpg", "x_1.cr2"}));
  EXPECT_EQ(read_file(dir / "x_1.cr2"), "raw");
  WAIT_FOR(load_finished());
  undo();
  // The capitals cannot be worked out from the new names, so this shows that undo goes back to the
  // very names from before.
  EXPECT_EQ(names_in(dir.str()), (std::set<std::string>{"A.JPG", "A.CR2"}));
}

TEST_F(CompanionsWindowTest, TheCheckBoxOffLeavesEveryCompanionAlone) {
  make_folder();
  // Switched after the load: the information lines must drop the companions at once, without a
  // reload.
  p().companions_check.set_active(false);
  EXPECT_EQ(row(0).markup.find("+CR2"), std::string::npos) << row(0).markup;
  EXPECT_EQ(row(1).markup.find("left alone"), std::string::npos) << row(1).markup;
  p().pattern_entry.set_text("trip_#");
  apply();
  // The images are renamed without their companions, so the RAW and the sidecar of IMG_1 stay
  // behind under the old name.
  EXPECT_EQ(names_in(dir.str()), (std::set<std::string>{"trip_1.JPG", "trip_2.jpg", "trip_3.png", "IMG_1.CR2",
                                                         "IMG_1.JPG.xmp", "IMG_2.CR2", "notes.txt"}));
}

TEST_F(CompanionsWindowTest, TheTrashTakesTheGroupWhenTheCheckBoxIsOn) {
  if (const std::string why = trash_unavailable(); !why.empty()) GTEST_SKIP() << why;
  // Both settings run in one fixture, so the trash and the folder are cleared at the start of a
  // round.
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on ? "on" : "off");
    std::error_code ec;
    fs::remove_all(test_root() + "/data/Trash", ec);
    for (const std::string& name : names_in(dir.str())) fs::remove(dir / name);
    make_folder();
    w().on_selection_change(true);  // the reload after the last Undo kept the boxes as they were
    w().on_cell_toggled("1");
    w().on_cell_toggled("2");  // only IMG_1.JPG stays checked
    p().companions_check.set_active(on);
    std::string question;
    {
      DialogResponder yes([&](GtkWidget* d) {
        char* text = nullptr;
        g_object_get(d, "secondary-text", &text, nullptr);
        question = text ? text : "";
        g_free(text);
        gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_YES);
      });
      trash();
    }
    // Comparing with the setting tests both ways: the line must be in the question when the box is
    // on and missing when it is off.
    EXPECT_EQ(question.find("\n2 companion files (RAW or sidecars) go with them.\n") != std::string::npos, on)
        << question;
    const std::set<std::string> group{"IMG_1.JPG", "IMG_1.CR2", "IMG_1.JPG.xmp"};
    EXPECT_EQ(trashed(), on ? group : std::set<std::string>{"IMG_1.JPG"});
    EXPECT_EQ(status_text(), on ? "Moved 1 image to the trash. 2 companion files went with them. Undo brings them back."
                                : "Moved 1 image to the trash. Undo brings them back.");
    // The shared RAW stays in either round, since the images it fits are not being trashed.
    EXPECT_TRUE(fs::exists(dir / "IMG_2.CR2"));
    // One undo has to bring back the whole group, companions included, and leave nothing in the
    // trash.
    undo();
    for (const std::string& n : group) EXPECT_TRUE(fs::exists(dir / n)) << n;
    EXPECT_TRUE(trashed().empty());
  }
}
