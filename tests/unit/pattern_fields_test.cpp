/*
 * Checks how the fields in braces of a pattern are filled in from what is known of an image: its
 * date, sub-seconds, camera, make, name and folder. A table entry gives photos with EXIF values as
 * a camera writes them; facts_of turns these into the facts a rule takes, and one rule then names
 * the photos in order, carrying its counters along. The last two tests cover the parsed pattern
 * itself and patterns whose braces hold no known field.
 */
#include <gtest/gtest.h>

#include <vector>

#include "metadata/capture_time.h"
#include "renaming/naming_rule.h"

namespace {

struct Photo {
  std::string name;
  const char* date = "2024:07:04 15:30:05";  // DateTimeOriginal as written
  std::string camera = "X100V", make = "FUJIFILM", subsec;
  bool selected = true;
};

// Goes through photo_facts instead of filling in the facts by hand, so a case covers that step
// together with the rule. The fixed file time is what an unusable date, such as one with month 13,
// falls back to.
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
  std::vector<std::string> expected;
  // With this set, each day counts by itself from the start number, even when days alternate: 4,
  // 5, 4, 5 July give 001, 001, 002, 002. The unselected photo between them uses up no number.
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
  // Must live for the whole case, since the counters, one per day where asked for, are kept
  // between calls.
  NamingRule rule(s);
  std::vector<std::string> got;
  for (const Photo& p : c.photos) got.push_back(rule.next_name(p.name, p.selected, facts_of(p)));
  EXPECT_EQ(got, c.expected) << c.what;
}

// A '/' that comes from a value or a date format turns into '-', as it would otherwise name a
// subfolder. In "A/B  \tC   D" the tab also becomes '-' and each run of blanks shrinks to one,
// which gives "A-B -C D". A '#' from a value is not part of the number span, and braces that form
// no known field stay as typed.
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
  // The offset counts in the pattern as typed: the field takes 0 to 9 and the underscore 10. Had
  // the '#' inside the field counted, the span would start at 8 and be 5 wide.
  EXPECT_EQ(p.span_first, 11u);
  EXPECT_EQ(p.span_width, 2u);
  EXPECT_FALSE(parse_pattern("{foo}_###").has_fields);
}

TEST(PatternFields, PatternsWithoutFieldsNeedNoFacts) {
  NamingSettings s;
  s.pattern = "{foo}_###";
  NamingRule rule(s);
  EXPECT_FALSE(rule.needs_facts());
  // The call leaves out the facts, which is allowed because needs_facts() is false; the unknown
  // {foo} is plain text.
  EXPECT_EQ(rule.next_name("a.jpg", true), "{foo}_001.jpg");
}

}  // namespace
