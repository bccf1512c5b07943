/*
 * Sets the naming controls of a whole window and compares the labels its rows preview with the
 * names left on disk after apply(). The tests fill the rows, by load() from a temporary folder or
 * by add_row(), then change a control and read markup and status text with no wait between, so
 * they rely on the preview following at once.
 */
#include <filesystem>
#include <map>
#include <set>

#include "window/window_fixture.h"

using PatternFieldsWindowTest = WindowTest;

TEST_F(PatternFieldsWindowTest, LabelsAndRenamedFilesAgreeOnRealExif) {
  TempDir dir;
  write_jpeg(dir / "DSC_0001.jpg", {.exif_original = "2024:07:04 15:30:05", .camera = "NIKON Z 6/II", .make = "NIKON"});
  write_jpeg(dir / "DSC_0002.jpg", {.exif_original = "2024:07:04 15:30:05", .camera = "NIKON Z 6/II", .make = "NIKON"});
  write_jpeg(dir / "DSC_0003.jpg", {.exif_date = "2024:07:05 08:00:00", .exif_original = "2024:07:05 07:59:58"});
  write_png(dir / "screen.png", {.mtime = 1720000000});  // 2024-07-03 09:46:40 UTC
  p().sort_combo.set_active(2);
  load(dir.str());
  ASSERT_EQ(rows().size(), 4u);
  p().pattern_entry.set_text("{date:%Y%m%d_%H%M%S}_{camera}");
  std::vector<std::string> labels;
  for (const auto& r : rows()) labels.push_back(label_name(r.markup));
  // Sorted by date, oldest first. The PNG has no EXIF: its date comes from mtime, and {camera}
  // gives nothing, which leaves the trailing underscore. The slash in Z 6/II becomes a hyphen, as
  // a file name cannot hold it. DSC_0003 reads 075958 because exif_original wins over the
  // exif_date of 08:00:00.
  EXPECT_EQ(labels, (std::vector<std::string>{"20240703_094640_.png", "20240704_153005_NIKON Z 6-II.jpg",
                                              "20240704_153005_NIKON Z 6-II_1.jpg", "20240705_075958_.jpg"}));
  // The burst pair shares a second: its suffix is the pattern's meaning,
  // shown plainly and counted, and it is the one on disk.
  for (std::size_t i : {1, 2}) {
    EXPECT_EQ(row(i).markup.find("CONFLICT: "), std::string::npos) << row(i).markup;
    EXPECT_NE(row(i).markup.find("foreground='#3584e4'"), std::string::npos) << row(i).markup;
  }
  EXPECT_EQ(status_text(), "1 photo shares a second with another: it gets _1");
  // Counted afresh for every preview, not added to the last one's count.
  p().pattern_entry.set_text("{date:%Y%m%d_%H%M%S}_{camera}_x");
  // The pair clashes under the _x pattern too, so a count carried over between previews would have
  // passed 1 by now.
  p().pattern_entry.set_text("{date:%Y%m%d_%H%M%S}_{camera}");
  EXPECT_EQ(status_text(), "1 photo shares a second with another: it gets _1");
  apply();
  EXPECT_EQ(names_in(dir.str()),
            (std::set<std::string>{"20240703_094640_.png", "20240704_153005_NIKON Z 6-II.jpg",
                                   "20240704_153005_NIKON Z 6-II_1.jpg", "20240705_075958_.jpg"}));
  EXPECT_EQ(status_text(), "Rename Finished.");
}

TEST_F(PatternFieldsWindowTest, NumberPerDayRestartsEachCaptureDay) {
  TempDir dir;
  write_jpeg(dir / "a.jpg", {.exif_original = "2024:07:05 10:00:00"});
  write_jpeg(dir / "b.jpg", {.exif_original = "2024:07:04 10:00:00"});
  write_jpeg(dir / "c.jpg", {.exif_original = "2024:07:04 11:00:00"});
  p().sort_combo.set_active(1);
  load(dir.str());
  p().pattern_entry.set_text("{date}_###");
  p().number_per_day_check.set_active(true);
  std::vector<std::string> labels;
  for (const auto& r : rows()) labels.push_back(label_name(r.markup));
  // Rows stay in name order, so the later day comes first: a.jpg is 001 of 5 July, b.jpg starts
  // again at 001 and c.jpg follows with 002.
  EXPECT_EQ(labels, (std::vector<std::string>{"2024-07-05_001.jpg", "2024-07-04_001.jpg", "2024-07-04_002.jpg"}));
  EXPECT_EQ(status_text(), "3 photos");
  // Without a date, each day's names repeat the day before's: the clash is
  // marked, and the status says what tells the days apart.
  p().pattern_entry.set_text("Trip_###");
  // The numbers are still 001, 001 and 002, so a.jpg and b.jpg both ask for Trip_001.jpg and the
  // later row gets the suffix.
  EXPECT_EQ(label_name(row(1).markup), "Trip_001_1.jpg");
  EXPECT_NE(row(1).markup.find("CONFLICT: "), std::string::npos);
  EXPECT_EQ(status_text(), "1 name clashes; it gets a _1 suffix. Number per day starts again each day: add {date} "
                           "to tell the days apart");
  p().pattern_entry.set_text("{date}_###");
  p().number_per_day_check.set_active(false);
  EXPECT_EQ(label_name(row(2).markup), "2024-07-04_003.jpg");
  EXPECT_EQ(status_text(), "3 photos");
}

TEST_F(PatternFieldsWindowTest, InsertMenuPutsFieldsAtTheCursorAndThePreviewFollows) {
  add_row("a.jpg");
  p().pattern_entry.set_text("trip_###");
  p().pattern_entry.set_position(5);
  std::map<std::string, Gtk::MenuItem*> by_label;
  for (auto* child : p().insert_menu.get_children()) {
    auto* item = dynamic_cast<Gtk::MenuItem*>(child);
    ASSERT_NE(item, nullptr);
    // Separators are menu items too but insert nothing. Equal labels would fold into one key, so
    // the size below counts distinct labels.
    if (!dynamic_cast<Gtk::SeparatorMenuItem*>(item)) by_label[item->get_label()] = item;
  }
  EXPECT_EQ(by_label.size(), 17u);
  ASSERT_TRUE(by_label.count("Folder name"));
  by_label["Date"]->activate();
  EXPECT_EQ(p().pattern_entry.get_text(), "trip_{date}###");
  // The cursor ends up behind the new field: 5 plus the six characters of {date}.
  EXPECT_EQ(p().pattern_entry.get_position(), 11);
  p().pattern_entry.select_region(0, 4);
  by_label["Current name"]->activate();
  EXPECT_EQ(p().pattern_entry.get_text(), "{name}_{date}###");
  // A row added without a capture time dates from 1970-01-01. The brackets in the search pin the
  // whole label, not a part of it.
  EXPECT_NE(row(0).markup.find(">a_1970-01-01001.jpg<"), std::string::npos) << row(0).markup;
}

TEST_F(PatternFieldsWindowTest, ARegularExpressionRenamesByItsGroupsAndABadOneChangesNothing) {
  TempDir dir;
  write_jpeg(dir / "PXL_20240101_012612345.jpg");
  write_jpeg(dir / "PXL_20240101_013000001.jpg");
  load(dir.str());
  p().mode_combo.set_active(1);
  EXPECT_TRUE(p().regex_check.get_visible());
  p().regex_check.set_active(true);
  // The final \d* takes in the 345 of 012612345, which would otherwise stay in the name behind the
  // replacement.
  p().find_entry.set_text(R"(PXL_(\d{8})_(\d{6})\d*)");
  p().replace_entry.set_text(R"(\1-\2)");
  EXPECT_EQ(label_name(row(0).markup), "20240101-012612.jpg");
  EXPECT_EQ(label_name(row(1).markup), "20240101-013000.jpg");
  // One that does not compile says why beside Find; the labels stay.
  p().find_entry.set_text(R"(PXL_(\d{8})_(\d{6}\d*)");
  EXPECT_NE(p().find_message.get_text().raw().find("cannot be used"), std::string::npos);
  EXPECT_EQ(label_name(row(0).markup), "20240101-012612.jpg");
  // The labels still show names from the last good expression, yet applying must leave the files
  // alone while the entry holds a bad one.
  apply();
  EXPECT_EQ(names_in(dir.str()), (std::set<std::string>{"PXL_20240101_012612345.jpg", "PXL_20240101_013000001.jpg"}));
  p().find_entry.set_text(R"(PXL_(\d{8})_(\d{6})\d*)");
  EXPECT_EQ(p().find_message.get_text(), "");
  apply();
  EXPECT_EQ(names_in(dir.str()), (std::set<std::string>{"20240101-012612.jpg", "20240101-013000.jpg"}));
}
