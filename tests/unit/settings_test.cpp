/*
 * Checks what is remembered between launches: a full set of settings written and read back, files
 * that cannot be used falling back to the defaults, and the list of recent patterns. Reading hands
 * back settings in each case tried here and puts a message in note when the file as a whole was
 * unusable, while writing reports through its result and error. The file tests each work in a
 * temporary folder of their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "settings/remembered.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

TEST(RememberedSettings, WrittenAndReadBackWhole) {
  TempDir dir;
  Remembered r;
  r.naming.naming_mode = 1;
  r.naming.pattern = "{date}_Wedding_###";
  r.naming.find = "IMG";
  r.naming.replacement = "Trip \u00e9t\u00e9";
  r.naming.find_regex = true;
  r.naming.replace_all = true;
  r.naming.start_number = 42;
  r.naming.number_per_day = true;
  r.naming.companions = false;
  r.naming.extension_case = 2;
  r.sort = 3;
  r.zoom = 350;
  r.width = 900, r.height = 700, r.maximized = true;
  r.last_folder = "/media/card/DCIM/100CANON";
  r.recent_patterns = {"a_###", "b;c_##"};  // a list separator inside one
  const std::string file = (fs::path(dir / "deep") / "settings.ini").string();  // its folder made on the way
  std::string error, note;
  ASSERT_TRUE(write_remembered(file, r, error)) << error;
  const Remembered back = read_remembered(file, note);
  EXPECT_TRUE(note.empty()) << note;
  EXPECT_EQ(back.naming.naming_mode, 1);
  EXPECT_EQ(back.naming.pattern, r.naming.pattern);
  EXPECT_EQ(back.naming.find, r.naming.find);
  EXPECT_EQ(back.naming.replacement, r.naming.replacement);
  EXPECT_TRUE(back.naming.find_regex);
  EXPECT_TRUE(back.naming.replace_all);
  EXPECT_EQ(back.naming.start_number, 42);
  EXPECT_TRUE(back.naming.number_per_day);
  EXPECT_FALSE(back.naming.companions);
  EXPECT_EQ(back.naming.extension_case, 2);
  EXPECT_EQ(back.sort, 3);
  EXPECT_EQ(back.zoom, 350);
  EXPECT_EQ(back.width, 900);
  EXPECT_EQ(back.height, 700);
  EXPECT_TRUE(back.maximized);
  EXPECT_EQ(back.last_folder, r.last_folder);
  EXPECT_EQ(back.recent_patterns, r.recent_patterns);
}

TEST(RememberedSettings, WhatCannotBeTrustedGivesTheDefaults) {
  TempDir dir;
  // Comparing with a freshly made object, not with literals, lets a default change without
  // breaking the test.
  const Remembered defaults;
  struct Case {
    const char* what;
    std::string content;  // empty: no file at all
    bool noted;
  } cases[] = {
      {"no file yet: the first launch", "", false},
      {"garbled", "\xff[Window\nPattern=\x01 = =\n", true},
      {"values out of range or of the wrong type",
       "[Window]\nNamingMode=7\nZoom=5\nSort=-1\nStartNumber=abc\nExtensionCase=9\nNumberPerDay=maybe\n", false},
      {"a pattern with control characters", "[Window]\nPattern=a\\tb\\n\n", false},
  };
  for (const Case& c : cases) {
    const std::string file = dir / "settings.ini";
    // The cases share one path, so the file of the case before has to go first. Without this a
    // case with no content would read its predecessor's file.
    fs::remove(file);
    if (!c.content.empty()) write_file(file, c.content);
    std::string note;
    const Remembered r = read_remembered(file, note);
    // A note is expected only when the file cannot be parsed. Single bad values, such as Zoom=5,
    // fall back to their defaults without one, and so does a missing file.
    EXPECT_EQ(!note.empty(), c.noted) << c.what << ": " << note;
    EXPECT_EQ(r.naming.pattern, defaults.naming.pattern) << c.what;
    EXPECT_EQ(r.naming.naming_mode, defaults.naming.naming_mode) << c.what;
    EXPECT_EQ(r.zoom, defaults.zoom) << c.what;
    EXPECT_EQ(r.sort, defaults.sort) << c.what;
    EXPECT_EQ(r.naming.start_number, defaults.naming.start_number) << c.what;
    EXPECT_EQ(r.naming.extension_case, defaults.naming.extension_case) << c.what;
    EXPECT_EQ(r.naming.number_per_day, defaults.naming.number_per_day) << c.what;
  }
  // A folder where the file should be cannot be read, nor written over.
  fs::remove(dir / "settings.ini");
  // A folder in the way fails for any user, whereas permission bits would not stop root.
  fs::create_directory(dir / "settings.ini");
  std::string note, error;
  EXPECT_EQ(read_remembered(dir / "settings.ini", note).naming.pattern, defaults.naming.pattern);
  EXPECT_FALSE(note.empty());
  EXPECT_FALSE(write_remembered(dir / "settings.ini", defaults, error));
  EXPECT_FALSE(error.empty());
}

TEST(RememberedSettings, RecentPatternsNewestFirstOnceAndAtMostTen) {
  std::vector<std::string> patterns;
  // Of p0 to p11 the newest ten stay, p11 down to p2. Adding p5 again moves it to the front
  // without pushing p2 out, and the empty pattern is not kept: p5, p11, p10, p9, p8, p7, p6, p4,
  // p3, p2.
  for (int i = 0; i < 12; ++i) remember_pattern(patterns, "p" + std::to_string(i));
  remember_pattern(patterns, "p5");
  remember_pattern(patterns, "");
  ASSERT_EQ(patterns.size(), 10u);
  EXPECT_EQ(patterns.front(), "p5");
  EXPECT_EQ(patterns[1], "p11");
  EXPECT_EQ(std::count(patterns.begin(), patterns.end(), "p5"), 1);
  EXPECT_EQ(patterns.back(), "p2");
}
