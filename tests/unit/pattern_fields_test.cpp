/*
 * Checks how naming patterns with {…} fields turn a photo's facts into file names, by comparing
 * whole expected names. The table tests build facts in memory through facts_of; the first
 * ShotFields test instead writes EXIF tags to a real JPEG and reads them back with facts_of_file.
 * Either way the facts go to NamingRule::next_name together with the current name and the
 * selection. A rule carries its counters from one call to the next, so the order of calls decides
 * the numbers.
 */
#include <gtest/gtest.h>

#include <vector>

#include <exiv2/exiv2.hpp>

#include "metadata/capture_time.h"
#include "metadata/exif_reader.h"
#include "support/image_fixtures.h"
#include "support/temp_dir.h"
#include "renaming/naming_rule.h"

namespace {

// An aggregate filled by position in the table, so the order of the fields matters: {"a.jpg"}
// alone takes the default date, camera and make, with no sub-seconds and the box ticked.
struct Photo {
  std::string name;
  const char* date = "2024:07:04 15:30:05";  // DateTimeOriginal as written
  std::string camera = "X100V", make = "FUJIFILM", subsec;
  bool selected = true;
};

// Puts the row through photo_facts. The fixed file time shows up in a name only when the EXIF date
// is unusable, as with all zeros or month 13, and the expected names spell it in UTC.
PhotoFacts facts_of(const Photo& p) {
  ExifFacts exif;
  exif.date_original = p.date;
  exif.subsec_original = p.subsec;
  exif.model = p.camera;
  exif.make = p.make;
  return photo_facts(exif, {1700000000, 0});  // file time 2023-11-14 22:13:20 (UTC)
}

struct FieldCase {
  const char* what;
  std::string pattern;
  std::vector<Photo> photos;
  // One name for each photo, in the same order; an unselected photo needs its entry too, which is
  // its unchanged name.
  std::vector<std::string> expected;
  bool per_day = false;
  int start = 1;
};

class FieldCases : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldCases, ExpandPerRow) {
  const FieldCase& c = GetParam();
  NamingSettings s;
  s.pattern = c.pattern;
  s.start_number = c.start;
  s.number_per_day = c.per_day;
  s.folder_name = "Amalfi 2024";
  // One rule serves all rows of a case, as a new one for each row would start the numbers over.
  NamingRule rule(s);
  std::vector<std::string> got;
  for (const Photo& p : c.photos) got.push_back(rule.next_name(p.name, p.selected, facts_of(p)));
  EXPECT_EQ(got, c.expected) << c.what;
}

// The last two cases show the counters by day. With the days 4, 5, 4 (unselected), 4, 5 the
// numbers run 001, 001, none, 002, 002: each day keeps its own count even when days alternate, and
// the unselected row uses up no number. A start of 5 holds for each day afresh. Two photos with
// the same time get the same name from {date}_{time}, since next_name adds nothing to tell them
// apart. Cases are named by index because gtest names can't hold the spaces in the descriptions.
INSTANTIATE_TEST_SUITE_P(
    Table, FieldCases,
    ::testing::Values(
        FieldCase{"date and number", "{date}_###", {{"a.jpg"}, {"b.JPG"}},
                  {"2024-07-04_001.jpg", "2024-07-04_002.JPG"}},
        FieldCase{"date and time without a number", "{date}_{time}", {{"a.jpg"}},
                  {"2024-07-04_15-30-05.jpg"}},
        FieldCase{"a strftime format", "{date:%Y%m%d_%H%M%S}", {{"a.jpg"}}, {"20240704_153005.jpg"}},
        FieldCase{"month and day names, year day, percent", "{date:%a %d %b %Y %j %%}", {{"a.jpg"}},
                  {"Thu 04 Jul 2024 186 %.jpg"}},
        FieldCase{"a refused conversion keeps the field as text", "{date:%s}_#", {{"a.jpg"}},
                  {"{date:%s}_1.jpg"}},
        FieldCase{"a '/' from a format is no separator", "{date:%Y/%m}", {{"a.jpg"}}, {"2024-07.jpg"}},
        FieldCase{"sub-seconds, empty when absent", "{time}.{subsec}",
                  {{"a.jpg", "2024:07:04 15:30:05", "X100V", "FUJIFILM", "123"}, {"b.jpg"}},
                  {"15-30-05.123.jpg", "15-30-05..jpg"}},
        FieldCase{"camera and make, trimmed; empty when absent", "{make}-{camera}-#",
                  {{"a.jpg", "2024:07:04 15:30:05", "  EOS R5 ", " Canon"}, {"b.jpg", "2024:07:04 15:30:05", "", ""}},
                  {"Canon-EOS R5-1.jpg", "--2.jpg"}},
        FieldCase{"a camera with '/', a control character and blank runs", "{camera}",
                  {{"a.jpg", "2024:07:04 15:30:05", "A/B  \tC   D"}}, {"A-B -C D.jpg"}},
        FieldCase{"a '#' in a value is a plain character", "{name}_##", {{"shot#1.jpg"}},
                  {"shot#1_01.jpg"}},
        FieldCase{"original name and folder", "{folder} - {name}", {{"IMG_0042.CR2.jpg"}},
                  {"Amalfi 2024 - IMG_0042.CR2.jpg"}},
        FieldCase{"unknown groups and unbalanced braces stay as typed", "{foo}{date}{ {name",
                  {{"a.jpg"}}, {"{foo}2024-07-04{ {name.jpg"}},
        FieldCase{"a '{' before a field is text", "{{date}}", {{"a.jpg"}}, {"{2024-07-04}.jpg"}},
        FieldCase{"a missing date falls back to the file's time", "{date}_{time}",
                  {{"a.jpg", "0000:00:00 00:00:00"}, {"b.jpg", "2024:13:45 99:00:00"}},
                  {"2023-11-14_22-13-20.jpg", "2023-11-14_22-13-20.jpg"}},
        FieldCase{"number per day, mixed order, unselected rows between", "{date}_###",
                  {{"a.jpg", "2024:07:04 10:00:00"},
                   {"b.jpg", "2024:07:05 09:00:00"},
                   {"c.jpg", "2024:07:04 12:00:00", "", "", "", false},
                   {"d.jpg", "2024:07:04 23:59:59"},
                   {"e.jpg", "2024:07:05 08:00:00"}},
                  {"2024-07-04_001.jpg", "2024-07-05_001.jpg", "c.jpg", "2024-07-04_002.jpg",
                   "2024-07-05_002.jpg"},
                  true},
        FieldCase{"number per day from the start number", "day_##",
                  {{"a.jpg", "2024:07:04 10:00:00"}, {"b.jpg", "2024:07:05 10:00:00"}},
                  {"day_05.jpg", "day_05.jpg"}, true, 5}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(PatternFields, SpanIgnoresHashesInsideFields) {
  const ParsedPattern p = parse_pattern("{date:%Y#}_##");
  EXPECT_TRUE(p.has_fields);
  // The field takes places 0 to 9 and the underscore 10, so the number starts at 11; the '#' at 8
  // belongs to the date format.
  EXPECT_EQ(p.span_first, 11u);
  EXPECT_EQ(p.span_width, 2u);
  EXPECT_FALSE(parse_pattern("{foo}_###").has_fields);
}

// An unknown group is plain text, so next_name can be called without facts here.
TEST(PatternFields, PatternsWithoutFieldsNeedNoFacts) {
  NamingSettings s;
  s.pattern = "{foo}_###";
  NamingRule rule(s);
  EXPECT_FALSE(rule.needs_facts());
  EXPECT_EQ(rule.next_name("a.jpg", true), "{foo}_001.jpg");
}

}  // namespace

// How the photo was shot, read from real EXIF and written into names.
TEST(ShotFields, ReadFromRealExifAndWrittenAsNamesHoldThem) {
  TempDir dir;
  struct Case {
    const char* what;
    // Exiv2 keys with their values as text; rationals are written as a fraction, so 235/10 is
    // 23.5.
    std::vector<std::pair<const char*, std::string>> tags;
    std::string pattern, expected;
  };
  // Whole values lose their decimals (35/1 gives 35mm), and the '/' of 1/8000 becomes '-'. {model}
  // drops a leading maker while {camera} keeps it. In the last case 63 bytes plus the two of "é"
  // make 65, so the cut falls back to 63 rather than split the character.
  const std::vector<Case> cases = {
      {"a lens with '/' in its name, 23.5 mm at f1.4, 1/8000 s, ISO 400",
       {{"Exif.Photo.LensModel", "XF23mmF1.4 R LM WR / Fujinon"}, {"Exif.Photo.FocalLength", "235/10"},
        {"Exif.Photo.FNumber", "14/10"}, {"Exif.Photo.ExposureTime", "1/8000"},
        {"Exif.Photo.ISOSpeedRatings", "400"}},
       "{lens}_{focal}_{aperture}_{shutter}_{iso}", "XF23mmF1.4 R LM WR - Fujinon_23.5mm_f1.4_1-8000s_ISO400.jpg"},
      {"no ISO, 30 s at f16, 35 mm",
       {{"Exif.Photo.FocalLength", "35/1"}, {"Exif.Photo.FNumber", "16/1"}, {"Exif.Photo.ExposureTime", "30/1"}},
       "{focal}_{aperture}_{shutter}_{iso}x", "35mm_f16_30s_x.jpg"},
      {"1/250 s", {{"Exif.Photo.ExposureTime", "1/250"}}, "{shutter}", "1-250s.jpg"},
      {"the model without its maker, the serial",
       {{"Exif.Image.Make", "Canon"}, {"Exif.Image.Model", "Canon EOS R5"},
        {"Exif.Photo.BodySerialNumber", "032021001234"}},
       "{model}_{serial}", "EOS R5_032021001234.jpg"},
      {"case on a name that is not ASCII", {{"Exif.Image.Make", "Ñikon"}, {"Exif.Image.Model", "Ñikon Zé 6"}},
       "{camera:lower}_{make:upper}_{model:upper}", "ñikon zé 6_ÑIKON_ZÉ 6.jpg"},
      {"a value past 64 bytes is cut where a character ends",
       {{"Exif.Photo.LensModel", std::string(63, 'x') + "é and more"}}, "{lens}", std::string(63, 'x') + ".jpg"},
  };
  for (const Case& c : cases) {
    const std::string path = dir / "DSC_0042.jpg";
    // The path is the same for each case, so the file has to be written anew: the case without ISO
    // follows one with ISO 400 and expects an empty field.
    write_jpeg(path);
    std::vector<std::pair<std::string, std::string>> tags;
    for (const auto& [key, value] : c.tags) tags.emplace_back(key, value);
    set_exif_tags(path, tags);
    const PhotoFacts facts = facts_of_file(path);
    NamingSettings s;
    s.pattern = c.pattern;
    EXPECT_EQ(NamingRule(s).next_name("DSC_0042.jpg", true, facts), c.expected) << c.what;
  }
}

TEST(ShotFields, TheCamerasNameAndNumberOutliveRenames) {
  struct Case {
    std::string pattern, current, camera_name, expected;
  };
  // {camnum} keeps the digits as they stand, and a width pads or strips leading zeros: 0042
  // becomes 000042 with 6 and 42 with 2. The lower-case form leaves the extension alone.
  for (const Case& c : {Case{"{orig}", "b_001.JPG", "IMG_0042.JPG", "IMG_0042.JPG"},
                        Case{"{orig}", "IMG_0042.JPG", "", "IMG_0042.JPG"},  // none recorded: the name it has
                        Case{"{orig:lower}", "b_001.JPG", "IMG_0042.JPG", "img_0042.JPG"},
                        Case{"x_{camnum}", "b_001.JPG", "IMG_0042.JPG", "x_0042.JPG"},
                        Case{"x_{camnum:6}", "b_001.JPG", "IMG_0042.JPG", "x_000042.JPG"},
                        Case{"x_{camnum:2}", "b_001.JPG", "IMG_0042.JPG", "x_42.JPG"},
                        Case{"x_{camnum}", "a.jpg", "", "x_.jpg"},  // no digits
                        Case{"{camnum:0}", "a.jpg", "", "{camnum:0}_1.jpg"}}) {  // not a field: text, numbered
    NamingSettings s;
    s.pattern = c.pattern;
    PhotoFacts facts;
    facts.camera_name = c.camera_name;
    EXPECT_EQ(NamingRule(s).next_name(c.current, true, facts), c.expected) << c.pattern << " " << c.current;
  }
  // Restoring needs no pattern. The camera's name comes back whole, extension included, so .jpg
  // turns into .JPG; with no recorded name, or an unselected row, the current name stays.
  NamingSettings restore;
  restore.mode = NamingMode::Restore;
  PhotoFacts facts;
  facts.camera_name = "IMG_0042.JPG";
  EXPECT_EQ(NamingRule(restore).next_name("trip_001.jpg", true, facts), "IMG_0042.JPG");
  EXPECT_EQ(NamingRule(restore).next_name("trip_001.jpg", true, {}), "trip_001.jpg");
  EXPECT_EQ(NamingRule(restore).next_name("trip_001.jpg", false, facts), "trip_001.jpg");
}
