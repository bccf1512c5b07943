/*
 * Holds the window to its preview: the names shown in the labels before Apply must be the names on
 * disk after it, each with the content of its own photo. Every batch builds a real folder, loads
 * it, sets order, check boxes and mode, and then applies. The table cases also undo and compare
 * the folder with a snapshot taken before loading.
 */
#include <filesystem>
#include <map>
#include <set>

#include "window/window_fixture.h"

namespace fs = std::filesystem;

namespace {

// Maps the names directly inside the folder to their contents. A subfolder is entered as a fixed
// text and not descended into, so a comparison notices if it is renamed or gone.
std::map<std::string, std::string> contents(const TempDir& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dir.path()))
    out[e.path().filename().string()] = e.is_regular_file() ? read_file(e.path().string()) : "<folder>";
  return out;
}

// One folder and the settings to apply to it. A null pattern selects Replace mode, which reads
// find and replacement; otherwise those two are ignored and may be null.
struct BatchCase {
  const char* what;
  std::vector<std::string> images;  // in name order
  std::vector<std::string> others;  // files that are no images; a trailing '/' makes a folder
  std::vector<int> unchecked;
  const char* find;
  const char* replacement;
  const char* pattern;  // when set, Sequential mode
  std::vector<int> order = {};  // a manual order: the rows put there by hand
  int start = 1;
};

class ExactPreviewTest : public WindowTest, public ::testing::WithParamInterface<BatchCase> {};

}  // namespace

TEST_P(ExactPreviewTest, LabelsAreTheNamesOnDiskAndUndoRestoresAll) {
  const BatchCase& c = GetParam();
  TempDir dir;
  for (const std::string& n : c.images) write_image(dir / n);
  for (const std::string& n : c.others) {
    if (n.back() == '/')
      fs::create_directory(dir / n.substr(0, n.size() - 1));
    else
      write_file(dir / n, "not an image");
  }
  const auto before = contents(dir);
  // Sorting by name makes row i the photo images[i], which the indexes in order and unchecked rely
  // on.
  p().sort_combo.set_active(1);
  load(dir.str());
  ASSERT_EQ(rows().size(), c.images.size());
  if (!c.order.empty()) {
    p().sort_combo.set_active(0);
    p().photos.reorder(c.order);
  }
  // Rows start checked, so one toggle unchecks them. This comes after the reorder, so the indexes
  // mean rows as then shown.
  for (int i : c.unchecked) w().on_cell_toggled(std::to_string(i));
  p().start_number_spin.set_value(c.start);
  if (c.pattern) {
    p().pattern_entry.set_text(c.pattern);
  } else {
    p().mode_combo.set_active(1);
    p().find_entry.set_text(c.find);
    p().replace_entry.set_text(c.replacement);
  }
  std::map<std::string, std::string> expected;  // new name -> the content it must hold
  // Must run before Apply, while the rows still carry the old filenames that key the snapshot.
  for (const auto& r : rows()) expected[label_name(r.markup)] = before.at(r.filename);
  apply();
  EXPECT_EQ(status_text(), "Rename Finished.") << c.what;
  auto after = contents(dir);
  // Indexing a missing name adds it with empty content, so a lost file also raises the size
  // compared below.
  for (const auto& [name, content] : expected) EXPECT_EQ(after[name], content) << c.what << ": " << name;
  EXPECT_EQ(after.size(), before.size()) << c.what;
  // Apply starts a reload; undo waits until it has finished.
  WAIT_FOR(load_finished());
  drain_main_loop();
  undo();
  EXPECT_EQ(contents(dir), before) << c.what;
  WAIT_FOR(load_finished());
}

// Most cases aim at a name already in use. In the chain, numbering from 2 turns c_1 into c_2, c_2
// into c_3 and c_3 into c_4, so the first two targets are held by photos that move themselves.
// Cases are named by index because test names cannot hold spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, ExactPreviewTest,
    ::testing::Values(
        BatchCase{"a swap of two", {"a_1.jpg", "a_2.jpg"}, {}, {}, nullptr, nullptr, "a_#", {1, 0}},
        BatchCase{"a cycle of three", {"t_1.jpg", "t_2.jpg", "t_3.jpg"}, {}, {}, nullptr, nullptr, "t_#", {1, 2, 0}},
        BatchCase{"a chain", {"c_1.jpg", "c_2.jpg", "c_3.jpg"}, {}, {}, nullptr, nullptr, "c_#", {}, 2},
        BatchCase{"a name held by an unchecked row", {"a.jpg", "image_001.jpg"}, {}, {1}, nullptr, nullptr, "image_###"},
        BatchCase{"a name held by a file that is no image", {"a.jpg", "b.jpg"}, {"image_002.jpg"}, {}, nullptr, nullptr, "image_###"},
        BatchCase{"a name held by a folder", {"a.jpg"}, {"image_001.jpg/"}, {}, nullptr, nullptr, "image_###"},
        BatchCase{"two checked images with one new name", {"ka.jpg", "kb.jpg"}, {}, {}, "k", "", nullptr}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(WindowTest, ADraggedPhotoGetsItsNumberWithoutStraySuffixes) {
  TempDir dir;
  for (int i = 1; i <= 5; ++i) write_image(dir / ("trip_0" + std::to_string(i) + ".jpg"));
  p().sort_combo.set_active(1);
  load(dir.str());
  p().sort_combo.set_active(0);
  // The first photo dragged two places along.
  std::vector<int> order{1, 2, 0, 3, 4};
  // Entry i is the old index of the row that goes to place i: old row 0 lands at place 2, so
  // trip_01 becomes trip_03, while trip_02 and trip_03 move up to 01 and 02.
  p().photos.reorder(order);
  // Unchecks trip_05.jpg, which must keep its name and stay unchecked after the reload.
  w().on_cell_toggled("4");
  p().pattern_entry.set_text("trip_##");
  const auto content_of_first = read_file(dir / "trip_01.jpg");
  apply();
  EXPECT_EQ(names_in(dir.str()),
            (std::set<std::string>{"trip_01.jpg", "trip_02.jpg", "trip_03.jpg", "trip_04.jpg", "trip_05.jpg"}));
  EXPECT_EQ(read_file(dir / "trip_03.jpg"), content_of_first);
  WAIT_FOR(load_finished());
  drain_main_loop();
  // The reload keeps the order and the check boxes; a second Apply changes nothing.
  EXPECT_EQ(filenames(), (std::vector<std::string>{"trip_01.jpg", "trip_02.jpg", "trip_03.jpg", "trip_04.jpg",
                                                   "trip_05.jpg"}));
  std::vector<bool> checks;
  for (const auto& r : rows()) checks.push_back(r.selected);
  EXPECT_EQ(checks, (std::vector<bool>{true, true, true, true, false}));
  apply();
  // An Apply that finds the names already right still leaves an entry on top of the undo stack,
  // with no actions in it.
  EXPECT_TRUE(p().undo_stack.top().actions.empty());
}
