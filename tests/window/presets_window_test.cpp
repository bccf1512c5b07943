/*
 * Takes presets through saving, applying, exporting, importing, renaming and deleting, and checks
 * them by the labels they give and by what is read back from files. The fixture's window is
 * replaced midway in two tests, so that only an exported file or the settings folder can carry
 * anything over to the next one. Presets are addressed by their position in the list, which makes
 * the order of saves and renames matter.
 */
#include <fstream>

#include "window/window_fixture.h"

using PresetsWindowTest = WindowTest;

namespace {

// A folder of three photos, its rows loaded in the window.
void shoot(const TempDir& dir, const char* camera) {
  write_jpeg(dir / "DSC_0002.JPG", {.exif_original = "2024:07:04 15:30:05", .camera = camera});
  write_jpeg(dir / "DSC_0001.JPG", {.exif_original = "2024:07:04 15:30:05", .camera = camera});
  // The third photo falls on another day, so a number per day has something to restart on.
  write_jpeg(dir / "DSC_0003.JPG", {.exif_original = "2024:07:05 09:00:00", .camera = camera});
}

}  // namespace

TEST_F(PresetsWindowTest, AppliedPresetsGiveTheLabelsTheyWereSavedWithHereAndOnAnotherMachine) {
  TempDir dir, shared;
  shoot(dir, "ILCE-7M3");
  load(dir.str());
  p().pattern_entry.set_text("{date}_Wedding_###");
  p().start_number_spin.set_value(5);
  p().number_per_day_check.set_active(true);
  p().companions_check.set_active(false);
  p().extension_combo.set_active(1);
  const std::vector<std::string> saved = markups();
  w().save_preset("Wedding");
  EXPECT_EQ(status_text(), "Preset \u201cWedding\u201d saved.");
  // Everything changed, then the preset again.
  p().mode_combo.set_active(1);
  p().find_entry.set_text("DSC");
  p().pattern_entry.set_text("x_#");
  p().start_number_spin.set_value(1);
  p().number_per_day_check.set_active(false);
  p().companions_check.set_active(true);
  p().extension_combo.set_active(0);
  // Without this difference the comparison after apply_preset() would pass even if applying did
  // nothing.
  ASSERT_NE(markups(), saved);
  w().apply_preset(p().presets.at(0));
  EXPECT_EQ(markups(), saved);
  EXPECT_EQ(p().mode_combo.get_active_row_number(), 0);
  EXPECT_EQ(status_text(), "Preset \u201cWedding\u201d applied.");

  std::string message;
  const std::string file = shared / "Wedding.quillmark-preset";
  ASSERT_TRUE(w().export_preset("Wedding", file, message)) << message;
  // Another machine: a window with no presets at all.
  window = std::make_unique<RenamerWindow>();
  // The new window starts with its own default settings, so equal labels further down can only
  // come from the imported file.
  load(dir.str());
  ASSERT_TRUE(p().presets.empty());
  ASSERT_TRUE(w().import_preset(file, message)) << message;
  EXPECT_EQ(message, "Preset \u201cWedding\u201d imported.");
  w().apply_preset(p().presets.at(0));
  EXPECT_EQ(markups(), saved);
}

TEST_F(PresetsWindowTest, ATruncatedOrNewerPresetIsRefusedAndChangesNothing) {
  TempDir dir;
  add_row("a.jpg");
  w().update_preview();
  p().pattern_entry.set_text("mine_##");
  w().save_preset("Mine");
  std::string message;
  ASSERT_TRUE(w().export_preset("Mine", dir / "whole.preset", message));
  const std::string whole = read_file(dir / "whole.preset");
  // Cut just before the first "Pattern", the file keeps its beginning but ends too early.
  write_file(dir / "cut.preset", whole.substr(0, whole.find("Pattern")));
  std::string newer = whole;
  // "Version=1" is nine characters long, so only the number changes and the rest stays a
  // well-formed preset.
  newer.replace(newer.find("Version=1"), 9, "Version=7");
  write_file(dir / "newer.preset", newer);
  const std::vector<std::string> before = markups();
  for (const char* name : {"cut.preset", "newer.preset", "missing.preset"}) {
    EXPECT_FALSE(w().import_preset(dir / name, message)) << name;
    EXPECT_NE(message.find("\u201d"), std::string::npos) << message;  // the file is named
    EXPECT_EQ(p().presets.size(), 1u) << name;
    EXPECT_EQ(markups(), before) << name;
  }
  // The message is overwritten by each import, so here it is the one for missing.preset, which was
  // never written. The newer file is imported once more below to get its own message back.
  EXPECT_NE(message.find("cannot be read"), std::string::npos) << message;
  w().import_preset(dir / "newer.preset", message);
  EXPECT_NE(message.find("version 7"), std::string::npos) << message;
}

TEST_F(PresetsWindowTest, APresetForACameraIsOfferedForItsFoldersOnlyAndNeverAppliedUnasked) {
  Preset sony;
  sony.name = "Sony";
  sony.naming.pattern = "sony_###";
  sony.camera = "ILCE-7M3";
  p().presets.push_back(sony);
  TempDir sony_folder, canon_folder;
  shoot(sony_folder, "ILCE-7M3");
  shoot(canon_folder, "Canon EOS R5");
  load(sony_folder.str());
  EXPECT_TRUE(p().preset_bar.get_visible());
  EXPECT_EQ(p().preset_bar_label.get_text(), "Apply preset \u201cSony\u201d?");
  EXPECT_EQ(p().pattern_entry.get_text(), "image_###");  // offered, not applied
  // Answers the bar as a click on its accept button would; only this puts the preset's pattern in
  // the entry.
  p().preset_bar.response(Gtk::RESPONSE_ACCEPT);
  EXPECT_EQ(p().pattern_entry.get_text(), "sony_###");
  EXPECT_FALSE(p().preset_bar.get_visible());
  load(canon_folder.str());
  EXPECT_FALSE(p().preset_bar.get_visible());
}

TEST_F(PresetsWindowTest, KeptBesideTheSettingsRenamedDeletedAndTheRecentPatternsWithThem) {
  TempDir config, dir;
  const std::string settings = config / "settings.ini";
  window = std::make_unique<RenamerWindow>(settings);
  write_image(dir / "a.jpg");
  load(dir.str());
  p().pattern_entry.set_text("first_#");
  w().save_preset("A");
  p().pattern_entry.set_text("second_#");
  w().save_preset("B");
  w().rename_preset(0, "B");  // the other B gives way
  std::string note;
  // Read from the file, not from the window, so the rename must already be written. The survivor
  // is the former A, known by its pattern first_#.
  std::vector<Preset> kept = read_presets(config / "presets.ini", note);
  ASSERT_EQ(kept.size(), 1u) << note;
  EXPECT_EQ(kept[0].name, "B");
  EXPECT_EQ(kept[0].naming.pattern, "first_#");
  // Renaming a preset leaves the pattern entry alone, so this applies second_#. That is why
  // first_#, saved but never applied, is missing from the recent patterns below.
  apply();
  WAIT_FOR(load_finished());
  w().delete_preset(0);
  EXPECT_TRUE(read_presets(config / "presets.ini", note).empty());
  // The pattern applied is offered next time, in this run and the next.
  ASSERT_EQ(p().recent_store->children().size(), 1u);
  Glib::ustring first;
  p().recent_store->children()[0]->get_value(0, first);
  EXPECT_EQ(first, "second_#");
  // The first window is gone before the settings are read, so the pattern must be on disk by then.
  // The next window, opened on the same path, restores both the recent list and the entry from it.
  window.reset();
  EXPECT_EQ(read_remembered(settings, note).recent_patterns, std::vector<std::string>{"second_#"});
  window = std::make_unique<RenamerWindow>(settings);
  EXPECT_EQ(p().recent_store->children().size(), 1u);
  EXPECT_EQ(p().pattern_entry.get_text(), "second_#");
}
