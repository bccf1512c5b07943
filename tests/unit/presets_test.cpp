/*
 * Checks that a preset survives being turned into text and back, that damaged or foreign text is
 * refused with a fitting reason, that a list of presets keeps its order through a file, and that a
 * folder's photos lead to the right preset being offered. Most refused texts are cut or altered
 * from the good one, so that little but the damage under test differs. The text and offer tests
 * work in memory, while the store test writes into a temporary folder.
 */
#include <gtest/gtest.h>

#include "settings/presets.h"
#include "support/temp_dir.h"

TEST(PresetFiles, ReadBackWholeAndRefusedWhenNotWholeNewerOrNotText) {
  Preset wedding;
  wedding.name = "Wedding \u00e9t\u00e9";
  wedding.naming.pattern = "{date}_Wedding_###";
  wedding.naming.start_number = 5;
  wedding.naming.number_per_day = true;
  wedding.naming.companions = false;
  wedding.naming.extension_case = 1;
  wedding.camera = "ILCE-7M3";
  const std::string text = preset_file_text(wedding);
  std::string why;
  const std::optional<Preset> back = preset_from_file_text(text, why);
  ASSERT_TRUE(back) << why;
  EXPECT_EQ(back->name, wedding.name);
  EXPECT_EQ(back->naming.pattern, wedding.naming.pattern);
  EXPECT_EQ(back->naming.start_number, 5);
  EXPECT_TRUE(back->naming.number_per_day);
  EXPECT_FALSE(back->naming.companions);
  EXPECT_EQ(back->naming.extension_case, 1);
  EXPECT_EQ(back->camera, "ILCE-7M3");
  // Writing the preset read back must give the same text, which would also show a change in a
  // written field that no check above names.
  EXPECT_EQ(preset_file_text(*back), text);

  std::string future = text;
  // Both strings are nine characters long, so only the version digit changes. If find gave npos,
  // replace would throw, so a text without this entry cannot pass unnoticed.
  future.replace(future.find("Version=1"), 9, "Version=2");
  struct Case {
    const char* what;
    std::string text;
    const char* reason;
  } refused[] = {
      {"cut before its pattern", text.substr(0, text.find("Pattern=")), "not whole: it has no Pattern"},
      {"cut in its header", text.substr(0, 10), "not a Quillmark preset"},
      {"of a newer program", future, "version 2, which this Quillmark does not know"},
      {"a pattern that is not text", std::string(text).replace(text.find("{date}"), 6, "\xff\xfe"), "not plain text"},
      {"a pattern with a control character", std::string(text).replace(text.find("{date}"), 6, "\\t"),
       "not plain text"},
      {"another kind of key file", "[Desktop Entry]\nName=x\n", "not a Quillmark preset"},
      {"an empty file", "", "not a Quillmark preset"},
  };
  for (const Case& c : refused) {
    std::string reason;
    EXPECT_FALSE(preset_from_file_text(c.text, reason)) << c.what;
    // The expected words need only be a part of the message.
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
  }
}

TEST(PresetStore, KeptAndReadBackInOrder) {
  TempDir dir;
  std::vector<Preset> presets(2);
  presets[0].name = "Card dump";
  presets[0].naming.pattern = "{date:%Y%m%d_%H%M%S}";
  presets[1].name = "[Drone]";  // brackets would break a group name
  presets[1].prefix = "DJI_";
  std::string error, note;
  ASSERT_TRUE(write_presets(dir / "presets.ini", presets, error)) << error;
  const std::vector<Preset> back = read_presets(dir / "presets.ini", note);
  EXPECT_TRUE(note.empty()) << note;
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].naming.pattern, presets[0].naming.pattern);
  EXPECT_EQ(back[1].name, "[Drone]");
  EXPECT_EQ(back[1].prefix, "DJI_");
  // A file that cannot be parsed gives an empty list and a note, which tells it from a store that
  // holds no presets.
  write_file(dir / "garbled.ini", "\xff[[[");
  EXPECT_TRUE(read_presets(dir / "garbled.ini", note).empty());
  EXPECT_FALSE(note.empty());
}

TEST(PresetOffer, OnlyForAFolderMostlyOfItsCameraOrPrefix) {
  std::vector<Preset> presets(2);
  presets[0].name = "Sony";
  presets[0].camera = "ILCE-7M3";
  presets[1].name = "Drone";
  presets[1].prefix = "DJI_";
  const auto offered = [&](std::vector<std::pair<std::string, std::string>> photos) -> std::string {
    std::vector<ShotBy> shot;
    // ShotBy takes addresses, so the loop binds by reference: copies local to the loop would be
    // gone before preset_offered reads them.
    for (const auto& [camera, name] : photos) shot.push_back({&camera, &name});
    const Preset* p = preset_offered(presets, shot);
    return p ? p->name : "";
  };
  EXPECT_EQ(offered({{"ILCE-7M3", "DSC1.JPG"}, {"ILCE-7M3", "DSC2.JPG"}, {"Canon EOS R5", "IMG_1.JPG"}}), "Sony");
  EXPECT_EQ(offered({{"Canon EOS R5", "IMG_1.JPG"}, {"Canon EOS R5", "IMG_2.JPG"}}), "");
  EXPECT_EQ(offered({{"ILCE-7M3", "a.jpg"}, {"Canon EOS R5", "b.jpg"}}), "");  // half is not most
  // No camera is known here, so the prefix decides: two of three names begin with it.
  EXPECT_EQ(offered({{"", "DJI_0001.JPG"}, {"", "DJI_0002.JPG"}, {"", "x.jpg"}}), "Drone");
  EXPECT_EQ(offered({}), "");
}
