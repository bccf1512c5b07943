/*
 * Checks how new photo names are made, settled against each other and shown. Settings go into a
 * NamingRule, whose next_name turns a current name into a wanted one. plan_names takes rows of
 * current name, wanted name and checked flag, along with the names in the folder, and gives back a
 * final name and a RowState per row, in row order. label_markup, clash_summary and the note
 * functions put such results into words. A rule keeps state between calls, its number and whether
 * an expression was cut off, so rows must pass through one rule in order.
 */
#include <gtest/gtest.h>

#include <vector>

#include <glib.h>
#include <pango/pango.h>

#include "names/disk_names.h"
#include "renaming/label_markup.h"
#include "renaming/name_plan.h"
#include "renaming/naming_rule.h"

namespace {

// A row counts as checked unless it says otherwise, so the cases below write false only where a
// row is left out.
struct Row {
  std::string name;
  bool selected = true;
};

// One line of the table: expected holds a name for each entry of rows, unchecked ones included,
// and the rows go through a single rule in the order they stand.
struct NamingCase {
  const char* what;
  NamingSettings settings;
  std::vector<Row> rows;
  std::vector<std::string> expected;
};

// The mode is left at the default of NamingSettings. The cases built on this need that default to
// be the numbering mode; with another default they would fail without a word about the mode.
NamingSettings sequential(std::string pattern, int start = 1) {
  NamingSettings s;
  s.pattern = std::move(pattern);
  s.start_number = start;
  return s;
}

// Takes the settings by value, so it can wrap the result of either sequential() or replace().
NamingSettings cased(NamingSettings s, ExtensionCase letter_case) {
  s.extension_case = letter_case;
  return s;
}

// A pattern is set although Replace must not use it: if it leaked into the result, img_1.jpg in
// the case where nothing is found would come out as image_001.jpg and not as itself.
NamingSettings replace(std::string find, std::string replacement) {
  NamingSettings s;
  s.mode = NamingMode::Replace;
  s.pattern = "image_###";
  s.find = std::move(find);
  s.replacement = std::move(replacement);
  return s;
}

class NamingRuleCases : public ::testing::TestWithParam<NamingCase> {};

// The rule lives outside the loop because next_name moves its number on. A new rule for each row
// would give the start number every time: image_001 twice instead of image_001 and image_002.
TEST_P(NamingRuleCases, GivesEachRowItsName) {
  const NamingCase& c = GetParam();
  NamingRule rule(c.settings);
  std::vector<std::string> got;
  for (const Row& row : c.rows) got.push_back(rule.next_name(row.name, row.selected));
  EXPECT_EQ(got, c.expected) << c.what;
}

// The generator at the end names the cases by index, since gtest allows only letters, digits and
// underscores in such names and the what texts hold spaces. A case added in the middle therefore
// renumbers those after it; what, printed on failure, is the steadier way to find one.
INSTANTIATE_TEST_SUITE_P(
    Table, NamingRuleCases,
    ::testing::Values(
        NamingCase{"padding, extension kept as written", sequential("image_###"),
                   {{"a.jpg"}, {"b.PNG"}, {"c.jpeg"}},
                   {"image_001.jpg", "image_002.PNG", "image_003.jpeg"}},
        NamingCase{"number wider than the span is not cut", sequential("image_###", 1000),
                   {{"a.jpg"}, {"b.jpg"}}, {"image_1000.jpg", "image_1001.jpg"}},
        NamingCase{"start number 0", sequential("image_###", 0), {{"a.jpg"}}, {"image_000.jpg"}},
        NamingCase{"no span: underscore and bare number", sequential("holiday"),
                   {{"x.jpg"}, {"y.jpg"}}, {"holiday_1.jpg", "holiday_2.jpg"}},
        NamingCase{"characters between runs belong to the span", sequential("#x#", 5),
                   {{"a.jpg"}}, {"005.jpg"}},
        NamingCase{"span in the middle", sequential("trip-##-day", 7), {{"a.png"}},
                   {"trip-07-day.png"}},
        NamingCase{"the current extension is always added", sequential("img_###.jpg"),
                   {{"photo.jpg"}}, {"img_001.jpg.jpg"}},
        NamingCase{"no extension in the current name", sequential("n_#"), {{"README"}},
                   {"n_1"}},
        NamingCase{"extension is the last dot on", sequential("n_#"), {{"a.b.tar.JPG"}},
                   {"n_1.JPG"}},
        NamingCase{"unselected rows use up no number", sequential("image_###"),
                   {{"a.jpg"}, {"b.jpg", false}, {"c.jpg"}},
                   {"image_001.jpg", "b.jpg", "image_002.jpg"}},
        NamingCase{"empty pattern leaves names", sequential(""), {{"a.jpg"}, {"b.jpg"}},
                   {"a.jpg", "b.jpg"}},
        NamingCase{"replace the first occurrence only", replace("IMG", "Trip"),
                   {{"IMG_IMG.jpg"}}, {"Trip_IMG.jpg"}},
        NamingCase{"find is case-sensitive", replace("IMG", "Trip"), {{"img_1.jpg"}},
                   {"img_1.jpg"}},
        NamingCase{"replace may change the extension", replace(".jpg", ".jpeg"), {{"a.jpg"}},
                   {"a.jpeg"}},
        NamingCase{"empty replacement deletes", replace("_draft", ""), {{"cat_draft.png"}},
                   {"cat.png"}},
        NamingCase{"multi-byte find text", replace("\u00e9", "e"), {{"caf\u00e9.jpg"}},
                   {"cafe.jpg"}},
        NamingCase{"empty find text leaves names", replace("", "x"), {{"a.jpg"}}, {"a.jpg"}},
        NamingCase{"replace ignores unselected rows", replace("a", "b"),
                   {{"a.jpg", false}, {"a.jpg"}}, {"a.jpg", "b.jpg"}},
        NamingCase{"lower extensions, checked rows only", cased(sequential("x_#"), ExtensionCase::Lower),
                   {{"A.JPG"}, {"B.Jpeg"}, {"C.PNG", false}, {"README"}}, {"x_1.jpg", "x_2.jpeg", "C.PNG", "x_3"}},
        NamingCase{"upper extensions, the stem as typed", cased(sequential("Trip_#"), ExtensionCase::Upper),
                   {{"a.jpg"}}, {"Trip_1.JPG"}},
        NamingCase{"a case alone renames nothing else", cased(sequential(""), ExtensionCase::Lower),
                   {{"IMG_1.JPG"}}, {"IMG_1.jpg"}},
        NamingCase{"a replacement's extension takes the case", cased(replace("IMG", "Trip"), ExtensionCase::Lower),
                   {{"IMG_1.JPG"}, {"DSC_1.JPG"}}, {"Trip_1.jpg", "DSC_1.jpg"}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The span runs from the first # to the last, whatever stands between: image_### starts at 6,
// after the six characters of image_, and is 3 wide, and #x# is 3 wide too. Width 0 is how a
// pattern without # is told. The width is a minimum for the number, so 12345 at width 3 keeps its
// five digits.
TEST(NumberSpan, FirstToLastHash) {
  EXPECT_EQ(number_span("image_###").first, 6u);
  EXPECT_EQ(number_span("image_###").width, 3u);
  EXPECT_EQ(number_span("#x#").width, 3u);
  EXPECT_EQ(number_span("plain").width, 0u);
  EXPECT_EQ(padded_number(7, 3), "007");
  EXPECT_EQ(padded_number(12345, 3), "12345");
}

TEST(LabelMarkup, ThreeStatesExactlyWithTheCurrentNameUnderANewOne) {
  const std::string info = "File Date | 640x480 | 87KB";
  // The last closing tag belongs to the outer font span that opens each expected string, so the
  // tail must come at the very end.
  const std::string tail = "\n<span size='x-small' alpha='70%'>File Date | 640x480 | 87KB</span></span>";
  // The line for the current name, which appears only when a different new name stands above it.
  const auto current = [](const std::string& name) { return "\n<span size='small' alpha='60%'>" + name + "</span>"; };
  EXPECT_EQ(label_markup(RowState::Changed, "image_001.jpg", "a.jpg", info),
            "<span font='9'><span foreground='#3584e4' weight='bold'>image_001.jpg</span>" + current("a.jpg") + tail);
  EXPECT_EQ(label_markup(RowState::Conflict, "image_001.jpg", "b.jpg", info),
            "<span font='9'><span foreground='red' weight='bold'>CONFLICT: image_001.jpg</span>" + current("b.jpg") +
                tail);
  // The wanted name x must not show up: an unchanged row is labelled by its current name alone, in
  // bold without a colour.
  EXPECT_EQ(label_markup(RowState::Unchanged, "x", "a.jpg", info),
            "<span font='9'><span weight='bold'>a.jpg</span>" + tail);
  // Equal names (a Replace that found nothing in a checked name) show once.
  EXPECT_EQ(label_markup(RowState::Changed, "a.jpg", "a.jpg", info),
            "<span font='9'><span foreground='#3584e4' weight='bold'>a.jpg</span>" + tail);
}

// The flag tells whether the second line is the current name under a new one. If so, the first
// line break becomes ", now " and later breaks stay; if not, the second line is the info and the
// text passes through as it is.
TEST(LabelMarkup, AReaderHearsBothNamesOnTheFirstLine) {
  EXPECT_EQ(label_reading("image_001.JPG\nIMG_0042.JPG\nFile Date | 1x1 | 0KB", true),
            "image_001.JPG, now IMG_0042.JPG\nFile Date | 1x1 | 0KB");
  EXPECT_EQ(label_reading("IMG_0042.JPG\nFile Date | 1x1 | 0KB", false), "IMG_0042.JPG\nFile Date | 1x1 | 0KB");
  // Without an info line there is no second break to look for, and the two names must still be
  // joined.
  EXPECT_EQ(label_reading("a\nb", true), "a, now b");
}

// The name holds all five characters that markup escapes, and the info is escaped separately, as
// it comes in by its own argument.
TEST(LabelMarkup, EscapesNamesAndInfo) {
  const std::string m = label_markup(RowState::Unchanged, "", "a&b<c>'d\".jpg", "x & <y>");
  EXPECT_NE(m.find("a&amp;b&lt;c&gt;&apos;d&quot;.jpg"), std::string::npos) << m;
  EXPECT_NE(m.find("x &amp; &lt;y&gt;"), std::string::npos) << m;
  // Looking for pieces of text would not notice a tag left open; Pango's own parser does. The -1
  // makes it read up to the terminating zero.
  EXPECT_TRUE(pango_parse_markup(m.c_str(), -1, 0, nullptr, nullptr, nullptr, nullptr));
}

// Pango refuses markup that is not valid UTF-8, so the stray byte must be dealt with before the
// label is built. Only the parts around it are checked, which leaves open what is shown in its
// place.
TEST(LabelMarkup, NonUtf8NameStaysValidAndReadable) {
  const std::string latin1 = "caf\xe9.jpg";  // Latin-1 é
  const std::string m = label_markup(RowState::Unchanged, "", latin1, "File Date | 1x1 | 0KB");
  ASSERT_TRUE(g_utf8_validate(m.c_str(), -1, nullptr));
  EXPECT_TRUE(pango_parse_markup(m.c_str(), -1, 0, nullptr, nullptr, nullptr, nullptr));
  EXPECT_NE(m.find("caf"), std::string::npos);
  EXPECT_NE(m.find(".jpg"), std::string::npos);
}


// NotAName is for text that cannot name a file within the folder: empty, the two dot names, or
// holding a slash or a zero byte. Unlisted is for a possible file name that would drop out of
// view. The extension alone does not decide that: is_image_name accepts .hidden.jpg, yet it is
// Unlisted here.
TEST(NameKind, NamesThatMoveTheFileOrHideIt) {
  // The name with a zero byte is built with its length of 7, since a string made from the bare
  // literal would end after the a.
  const std::vector<std::pair<std::string, NameKind>> cases = {
      {"trip_1.jpg", NameKind::Fine},        {"IMG.JPEG", NameKind::Fine},
      {"", NameKind::NotAName},              {".", NameKind::NotAName},
      {"..", NameKind::NotAName},            {"../up_1.jpg", NameKind::NotAName},
      {"sub/a.jpg", NameKind::NotAName},     {std::string("a\0b.jpg", 7), NameKind::NotAName},
      {".hidden.jpg", NameKind::Unlisted},   {"a.txt", NameKind::Unlisted},
      {"noextension", NameKind::Unlisted},
  };
  for (const auto& [name, kind] : cases) EXPECT_EQ(name_kind(name), kind) << name;
}

TEST(FolderNames, AnswersAsItsNamesDo) {
  // Held names pass the filter whatever their hash; most others stop there.
  NameSet held;
  // Multiples of 7 from 0 to 20993 are held. The loop below asks for every number up to 20999, so
  // 3000 questions must be answered yes and 18000 no. A filter that dropped a held name would show
  // as a wrong no.
  for (int i = 0; i < 3000; ++i) held.insert("IMG_" + std::to_string(i * 7) + ".JPG");
  FolderNames names(held);
  for (int i = 0; i < 21000; ++i) {
    const std::string name = "IMG_" + std::to_string(i) + ".JPG";
    EXPECT_EQ(names.contains(name), held.count(name) > 0) << name;
  }
  // Assigning a new set must replace the old names and change the version, so that whoever
  // remembers a version can tell that the contents are no longer the same.
  const std::uint64_t version = names.version();
  names = NameSet{"a.jpg"};
  EXPECT_TRUE(names.contains("a.jpg"));
  EXPECT_FALSE(names.contains("IMG_0.JPG"));
  EXPECT_NE(names.version(), version);
  FolderNames moved(std::move(names));
  EXPECT_TRUE(moved.contains("a.jpg"));
  // A moved-from object must answer as an empty one. Its version must also differ from that of the
  // object that took the names, because the two now hold different contents.
  EXPECT_FALSE(names.contains("a.jpg"));
  EXPECT_NE(names.version(), moved.version());
}

// current_hash and listed only save plan_names some work, so filling them in must leave names and
// states as they were. They have to agree with current and the folder, as they do here; the test
// says nothing of wrong values.
TEST(PlanNames, WhatTheCallerKnowsOfTheRowsNamesChangesNoPlan) {
  // Hash and listing given by the caller, as the window gives them from
  // its rows, against the plan working them out itself.
  struct Case {
    std::vector<PlanRow> rows;
    NameSet folder;
  };
  // Between them the cases hold a wanted name kept by an unchecked row, a folder that lists none
  // of the rows, two rows after one name, and a swap of two names.
  const std::vector<Case> cases = {
      {{{"a.jpg", "b.jpg", true}, {"b.jpg", "c.jpg", false}}, {"a.jpg", "b.jpg"}},
      {{{"a.jpg", "c.jpg", true}, {"c.jpg", "c.jpg", false}}, {}},  // rows the folder does not list
      {{{"a.jpg", "x.jpg", true}, {"b.jpg", "a.jpg", true}, {"c.jpg", "a.jpg", true}}, {"a.jpg", "x.jpg"}},
      {{{"a.jpg", "b.jpg", true}, {"b.jpg", "a.jpg", true}, {"d.jpg", "d_1.jpg", false}}, {"a.jpg", "b.jpg", "d.jpg"}},
  };
  for (std::size_t n = 0; n < cases.size(); ++n) {
    std::vector<PlanRow> told = cases[n].rows;
    for (PlanRow& r : told) {
      r.current_hash = HashedName(r.current).hash;
      r.listed = cases[n].folder.count(std::string(r.current)) > 0;
    }
    const std::vector<PlannedName> plain = plan_names(cases[n].rows, cases[n].folder);
    const std::vector<PlannedName> given = plan_names(told, cases[n].folder);
    // Ends the test on a difference in size, since the loop below indexes both plans by the length
    // of one.
    ASSERT_EQ(plain.size(), given.size()) << "case " << n;
    for (std::size_t i = 0; i < plain.size(); ++i) {
      EXPECT_EQ(plain[i].name, given[i].name) << "case " << n << ", row " << i;
      EXPECT_EQ(plain[i].state, given[i].state) << "case " << n << ", row " << i;
    }
  }
}

// Each row wants the name of the next, so a plan is right only if it finds which rows give their
// names up. Row 0 may take f1.jpg because row 1 leaves it; row 8 may not take f9.jpg because row 9
// stays.
TEST(PlanNames, ManyRowsFindEachOthersNames) {
  // Enough names that the tables grow many times over.
  std::vector<PlanRow> rows;
  NameSet folder;
  std::vector<std::string> names;
  for (int i = 0; i < 5000; ++i) names.push_back("f" + std::to_string(i) + ".jpg");
  for (int i = 0; i < 5000; ++i) {
    folder.insert(names[static_cast<std::size_t>(i)]);
    // Each wants the next one's name, but every tenth keeps its own: left
    // out, or checked with its name as the new one. The row before it then
    // finds that name taken, or clashing.
    const std::string& name = names[static_cast<std::size_t>(i)];
    // Rows 19, 39 and so on are checked but already have the name they want. Rows 9, 29 and so on
    // are unchecked, so the next name they carry must be ignored.
    if (i % 20 == 19)
      rows.push_back({name, name, true});
    else
      rows.push_back({name, "f" + std::to_string(i + 1) + ".jpg", i % 10 != 9});
  }
  for (int i = 0; i < 300; ++i) rows.push_back({"", "x.jpg", true});
  for (int i = 0; i < 300; ++i) names.push_back("y" + std::to_string(i) + ".jpg");
  for (int i = 0; i < 300; ++i) rows[static_cast<std::size_t>(5000 + i)].current = names[static_cast<std::size_t>(5000 + i)];
  const std::vector<PlannedName> plan = plan_names(rows, FolderNames(folder));
  ASSERT_EQ(plan.size(), rows.size());
  for (int i = 0; i < 5000; ++i) {
    const PlannedName& p = plan[static_cast<std::size_t>(i)];
    if (i % 10 == 9) {
      EXPECT_EQ(p.state, RowState::Unchanged) << i;
    } else if (i % 10 == 8) {
      EXPECT_EQ(p.name, "f" + std::to_string(i + 1) + "_1.jpg") << i;
      // The state tells who holds the name. Row 18 runs into row 19, which is checked and keeps
      // its name, a Conflict; row 8 runs into row 9, which the batch leaves alone, so its name is
      // Taken. Both get the suffix: f19_1.jpg and f9_1.jpg.
      EXPECT_EQ(p.state, i % 20 == 18 ? RowState::Conflict : RowState::Taken) << i;
    } else {
      EXPECT_EQ(p.name, "f" + std::to_string(i + 1) + ".jpg") << i;
      EXPECT_EQ(p.state, RowState::Changed) << i;
    }
  }
  for (int i = 0; i < 300; ++i) {
    const PlannedName& p = plan[static_cast<std::size_t>(5000 + i)];
    // All 300 of these rows want x.jpg, which the folder does not hold. The first gets it and the
    // rest count up in row order, so the second becomes x_1.jpg and the last x_299.jpg.
    EXPECT_EQ(p.name, i == 0 ? std::string("x.jpg") : "x_" + std::to_string(i) + ".jpg") << i;
    EXPECT_EQ(p.state, i == 0 ? RowState::Changed : RowState::Conflict) << i;
  }
}

TEST(PlanNames, APlanWrittenOverTheLastIsAFreshPlan) {
  // The window plans into the last plan's entries: nothing of it may stay.
  const std::vector<std::string> raw_a = {"a.CR2", "a.xmp"}, raw_b = {"b.CR2"};
  // The optional fourth value points to a list of further files that belong to the row, so raw_a
  // and raw_b must outlive the plans. The plans differ in length, in which rows have such files
  // and in their states, and one is empty, so that entries left from an earlier plan would show.
  const std::vector<std::vector<PlanRow>> plans = {
      {{"a.jpg", "b.jpg", true, &raw_a}, {"b.jpg", "c.jpg", true, &raw_b}, {"c.jpg", "b.jpg", true}},
      {{"a.jpg", "a.jpg", true}, {"b.jpg", "../b", true}},
      {{"a.jpg", "z.jpg", true}, {"b.jpg", "z.jpg", true, &raw_b}, {"c.jpg", "c.jpg", false},
       {"d.jpg", "d.png", true}},
      {{"a.jpg", "q.jpg", true, &raw_a}},
      {},
      {{"b.jpg", "c.jpg", true}, {"c.jpg", "b.jpg", true}},
  };
  const NameSet folder = {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "a.CR2", "a.xmp", "b.CR2", "z.CR2"};
  std::vector<PlannedName> reused;
  for (std::size_t n = 0; n < plans.size(); ++n)
    for (std::size_t last = 0; last < plans.size(); ++last) {
      // Each of the six plans is written over each, itself included, which makes 36 pairs. reused
      // is not cleared in between: plan_names must set its size and every field itself. Without
      // that, a row with no further files could inherit the companions of the row that was there
      // before.
      plan_names(plans[last], folder, reused);
      plan_names(plans[n], folder, reused);
      const std::vector<PlannedName> fresh = plan_names(plans[n], folder);
      ASSERT_EQ(reused.size(), fresh.size()) << n << " after " << last;
      for (std::size_t i = 0; i < fresh.size(); ++i) {
        EXPECT_EQ(reused[i].name, fresh[i].name) << n << " after " << last << ", row " << i;
        EXPECT_EQ(reused[i].state, fresh[i].state) << n << " after " << last << ", row " << i;
        EXPECT_EQ(reused[i].companions, fresh[i].companions) << n << " after " << last << ", row " << i;
      }
    }
}

// Refusing a name works back on other rows: a row that cannot move counts as staying, even though
// it is checked. So refusals must be known before names are given out.
TEST(PlanNames, ANameThatIsNotANameKeepsTheImageWhereItIs) {
  // b.jpg's wanted name is refused, so b.jpg stays held: a.jpg, wanting it,
  // gets a suffix instead of a clash with a file that never moved.
  const std::vector<PlannedName> names =
      plan_names({{"a.jpg", "b.jpg", true}, {"b.jpg", "../b.jpg", true}, {"c.jpg", "c.txt", true}},
                 {"a.jpg", "b.jpg", "c.jpg"});
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0].name, "b_1.jpg");
  EXPECT_EQ(names[0].state, RowState::Conflict);
  // The plan keeps the refused text as the name, so that the label can show what was asked for.
  // The state has to be looked at before the name is used for a rename.
  EXPECT_EQ(names[1].name, "../b.jpg");
  EXPECT_EQ(names[1].state, RowState::NotAName);
  EXPECT_EQ(names[2].state, RowState::Unlisted);
  // The first count is of clashes and the second of refused names; with 1 for both, each sentence
  // must take its singular form.
  EXPECT_EQ(clash_summary(1, 1),
            "1 name clashes; it gets a _1 suffix. 1 new name is not a file name; that image keeps its name");
  EXPECT_NE(label_markup(RowState::NotAName, "../b.jpg", "b.jpg", "").find(">NOT A NAME: ../b.jpg<"),
            std::string::npos);
}

}  // namespace

// The current extension is added to whatever the pattern gives, so Wedding_###.jpg would turn
// a.jpg into Wedding_001.jpg.jpg. The note quotes the extension as typed, capitals included, and
// is empty when there is nothing to say.
TEST(DoubledExtensionNote, ComesForAPatternEndingInAnImagesExtension) {
  struct Case {
    NamingMode mode;
    const char* pattern;
    std::string note;
  } cases[] = {
      {NamingMode::Sequential, "Wedding_###.jpg",
       "Each name keeps its own extension: the .jpg at the end of the pattern doubles it."},
      {NamingMode::Sequential, "{date}_x.CR2",
       "Each name keeps its own extension: the .CR2 at the end of the pattern doubles it."},
      {NamingMode::Sequential, "Wedding_###", ""},
      {NamingMode::Sequential, "v1.2_###", ""},  // a dot, but no extension
      {NamingMode::Sequential, ".jpg", ""},      // a hidden name, already not a name shown
      {NamingMode::Replace, "x.jpg", ""},        // the pattern is not what names the photos
  };
  for (const Case& c : cases) {
    NamingSettings settings;
    settings.mode = c.mode;
    settings.pattern = c.pattern;
    EXPECT_EQ(doubled_extension_note(settings), c.note) << c.pattern;
  }
}

// The flag changes how a clash is marked, not how it is solved: both cases expect the same five
// names. Shared replaces Conflict only for b and c, which want the very name a got.
TEST(PlanNames, EqualNamesThePatternMeansAreSharedNotClashes) {
  const std::vector<PlanRow> rows{{"a.jpg", "s.jpg", true}, {"b.jpg", "s.jpg", true}, {"c.jpg", "s.jpg", true},
                                  {"d.jpg", "t.jpg", true}, {"e.jpg", "s_1.jpg", true}};
  // t.jpg is in the folder but is no row's current name, so nothing in the batch can free it and d
  // gets t_1.jpg.
  const FolderNames folder{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "t.jpg"};
  struct Case {
    bool meant;
    std::vector<RowState> states;
  } cases[] = {
      // t.jpg is a file the batch leaves alone, and e's s_1.jpg went to b
      // before it: those stay marked whatever the pattern means.
      {true, {RowState::Changed, RowState::Shared, RowState::Shared, RowState::Taken, RowState::Conflict}},
      {false, {RowState::Changed, RowState::Conflict, RowState::Conflict, RowState::Taken, RowState::Conflict}},
  };
  for (const Case& c : cases) {
    const std::vector<PlannedName> plan = plan_names(rows, folder, {ExtensionCase::Keep, c.meant});
    std::vector<RowState> states;
    std::vector<std::string> names;
    for (const PlannedName& p : plan) states.push_back(p.state), names.push_back(p.name);
    EXPECT_EQ(states, c.states) << c.meant;
    // Suffixes are given in row order. b has taken s_1.jpg by the time e asks for it, so e gets a
    // suffix on top of its own: s_1_1.jpg.
    EXPECT_EQ(names, (std::vector<std::string>{"s.jpg", "s_1.jpg", "s_2.jpg", "t_1.jpg", "s_1_1.jpg"})) << c.meant;
  }
  // Equal names are meant when the pattern has a field but no number to tell photos apart.
  // {date}_### has a number, and trip has no field and gets a number added, as holiday does in the
  // table above.
  EXPECT_TRUE(NamingRule(sequential("{date:%Y%m%d_%H%M%S}")).equal_names_meant());
  EXPECT_FALSE(NamingRule(sequential("{date}_###")).equal_names_meant());
  EXPECT_FALSE(NamingRule(sequential("trip")).equal_names_meant());
}

// The finest part of the pattern names what is shared: %S or {time} a second, %M a minute, a bare
// {date} a day, and a pattern without date or time just a name. One photo needs a sentence of its
// own, and none gives no note.
TEST(SharedNamesNote, SaysByTheFinestFieldWhatThePhotosShare) {
  struct Case {
    const char* pattern;
    int shared;
    std::string note;
  } cases[] = {
      {"{date:%Y%m%d_%H%M%S}", 5, "5 photos share a second: they get _1, _2 \u2026"},
      {"{date}_{time}", 1, "1 photo shares a second with another: it gets _1"},
      {"{date:%Y-%m-%d %Hh%M}", 2, "2 photos share a minute: they get _1, _2 \u2026"},
      {"{date}", 3, "3 photos share a day: they get _1, _2 \u2026"},
      {"{camera}", 2, "2 photos share a name: they get _1, _2 \u2026"},
      {"{date}", 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(shared_names_note(sequential(c.pattern), c.shared), c.note) << c.pattern;
  // The note needs both conditions: numbers that start again each day and a pattern without a
  // date. Then the first photo of each day would be Trip_001. Adding {date}, with or without a
  // format, or switching the option off must silence it.
  NamingSettings per_day = sequential("Trip_###");
  per_day.number_per_day = true;
  EXPECT_EQ(days_apart_note(per_day), "Number per day starts again each day: add {date} to tell the days apart");
  per_day.pattern = "{date}_###";
  EXPECT_EQ(days_apart_note(per_day), "");
  per_day.pattern = "{date:%Y%m%d}_###";
  EXPECT_EQ(days_apart_note(per_day), "");
  per_day.number_per_day = false;
  per_day.pattern = "Trip_###";
  EXPECT_EQ(days_apart_note(per_day), "");
}

TEST(PlanNames, NamesTheFoldersDiskRefusesKeepTheirPhotosWhereTheyAre) {
  for (const char* name : {"a:b.jpg", "x?.jpg", "q\"t.jpg", "back\\slash.jpg", "star*.jpg", "<a>.jpg", "p|q.jpg",
                           "dot.", "blank ", "tab\t.jpg"})
    EXPECT_TRUE(windows_refuses_name(name)) << name;
  // A dot or blank is refused only at the end of a name, so a.b.jpg is fine, as are brackets and
  // letters beyond ASCII.
  for (const char* name : {"12-30.jpg", "caf\u00e9.jpg", "a.b.jpg", "[1].jpg"}) EXPECT_FALSE(windows_refuses_name(name)) << name;
  const std::vector<PlanRow> rows{{"a.jpg", "12:30.jpg", true}, {"b.jpg", "12-30.jpg", true}};
  // The third option says that the disk has these stricter rules. The refusal is per row:
  // 12:30.jpg is marked, while 12-30.jpg beside it is renamed as usual.
  const std::vector<PlannedName> on_card = plan_names(rows, {"a.jpg", "b.jpg"}, {ExtensionCase::Keep, false, true});
  EXPECT_EQ(on_card[0].state, RowState::NotOnDisk);
  EXPECT_EQ(on_card[1].state, RowState::Changed);
  EXPECT_EQ(plan_names(rows, {"a.jpg", "b.jpg"})[0].state, RowState::Changed);  // ext4 holds it
  EXPECT_NE(label_markup(RowState::NotOnDisk, "12:30.jpg", "a.jpg", "").find(">NOT A NAME ON THIS DISK: 12:30.jpg<"),
            std::string::npos);
  // The third count is of names the disk refuses. Counts of zero add no sentence, so this one
  // stands alone.
  EXPECT_EQ(clash_summary(0, 0, 2), "2 new names cannot be names on this disk (: ? * < > | \" \\ or a trailing dot "
                                    "or blank); those photos keep theirs");
}

namespace {

// Builds on replace() so that the mode and the unused pattern stay the same, and switches on
// expressions and, if asked, every match.
NamingSettings regex(std::string find, std::string replacement, bool all = false) {
  NamingSettings s = replace(std::move(find), std::move(replacement));
  s.find_regex = true;
  s.replace_all = all;
  return s;
}

}  // namespace

// Find and replace by regular expressions, as photographers aim them at
// their cameras' and phones' names.
TEST(RegexReplace, GroupsRenamePhonesDronesAndCameras) {
  struct Case {
    const char* what;
    NamingSettings settings;
    const char* name;
    const char* expected;
  };
  // What is matched but not captured disappears. In the DJI name the groups take 2024, 07, 04 and
  // 0042, while the six digits 153005 and the closing _D are dropped, which leaves
  // 2024-07-04_0042. Text after the match, such as .MP.jpg, stays untouched.
  const Case cases[] = {
      {"Pixel", regex(R"(PXL_(\d{8})_(\d{6})\d*)", R"(\1-\2)"), "PXL_20240101_012612345.jpg", "20240101-012612.jpg"},
      {"Pixel motion photo", regex(R"(PXL_(\d{8})_(\d{6})\d*)", R"(\1-\2)"), "PXL_20240101_012612345.MP.jpg",
       "20240101-012612.MP.jpg"},
      {"Sony", regex(R"(^DSC(\d{5}))", R"(A7IV_\1)"), "DSC01234.ARW", "A7IV_01234.ARW"},
      {"DJI", regex(R"(DJI_(\d{4})(\d{2})(\d{2})\d{6}_(\d{4})_D)", R"(\1-\2-\3_\4)"),
       "DJI_20240704153005_0042_D.JPG", "2024-07-04_0042.JPG"},
      {"named group", regex(R"(IMG_(?<n>\d+))", R"(trip_\g<n>)"), "IMG_0042.JPG", "trip_0042.JPG"},
      {"first match only", regex("a", "o"), "banana.jpg", "bonana.jpg"},
      {"every match", regex("a", "o", true), "banana.jpg", "bonono.jpg"},
      {"no match", regex(R"(^PXL_)", "x"), "IMG_1.jpg", "IMG_1.jpg"},
      {"plain text, every match", [] {
         NamingSettings s = replace("_", "-");
         s.replace_all = true;
         return s;
       }(),
       "a_b_c.jpg", "a-b-c.jpg"},
      {"plain text, first", replace("_", "-"), "a_b_c.jpg", "a-b_c.jpg"},
      {"a name that is not UTF-8", regex("x", "y"), "x\xff.jpg", "y\xff.jpg"},
  };
  for (const Case& c : cases) {
    NamingRule rule(c.settings);
    EXPECT_EQ(rule.regex_error(), "") << c.what;
    EXPECT_EQ(rule.next_name(c.name, true), c.expected) << c.what;
  }
}

TEST(RegexReplace, BadExpressionsSayWhyAndRunawayOnesAreStopped) {
  const std::string why = NamingRule(regex("(", "x")).regex_error();
  EXPECT_NE(why, "");
  EXPECT_EQ(why.find("LIMIT"), std::string::npos) << why;  // it speaks of what the user typed
  // The expression is good here and only the replacement is broken. The error must be there as
  // soon as the rule is built, before a name is asked for.
  EXPECT_NE(NamingRule(regex("(a)", R"(\g<)")).regex_error(), "");  // a replacement that does not parse
  // Unused in Sequential mode, and in Replace mode unless switched on.
  NamingSettings off = regex("(", "x");
  // With expressions off, the same "(" is ordinary text: no error, and it is found and replaced
  // like any other character.
  off.find_regex = false;
  EXPECT_EQ(NamingRule(off).regex_error(), "");
  EXPECT_EQ(NamingRule(off).next_name("a(b.jpg", true), "axb.jpg");
  // Backtracking without end: the library's limit stops it on the first
  // name, and from there on every name stays as it is.
  NamingRule runaway(regex(R"((a+)+$)", "x"));
  // The ! keeps $ from matching after the letters, and (a+)+ can split a run of 60 in a number of
  // ways that doubles with each letter, so a search that backtracks would try them practically for
  // ever.
  const std::string name = std::string(60, 'a') + "!.jpg";
  EXPECT_EQ(runaway.next_name(name, true), name);
  EXPECT_TRUE(runaway.cut_off());
  // On its own aaa matches at once and would become x. That it stays shows the cut-off holds for
  // the rest of the rule's life, so a batch is not half renamed after a name that hit the limit.
  EXPECT_EQ(runaway.next_name("aaa", true), "aaa");
  // What an expression makes passes the checks every name passes.
  NamingRule slash(regex(R"(^(\w+)_)", R"(\1/)"));
  // The rule itself lets the slash through; next_name does not judge its results. plan_names does,
  // so wanted names must go through it before files are renamed.
  EXPECT_EQ(slash.next_name("a_b.jpg", true), "a/b.jpg");
  const std::vector<PlannedName> names = plan_names({{"a_b.jpg", "a/b.jpg", true}, {"c_d.jpg", "..", true}},
                                                    {"a_b.jpg", "c_d.jpg"});
  EXPECT_EQ(names[0].state, RowState::NotAName);
  EXPECT_EQ(names[1].state, RowState::NotAName);
}
