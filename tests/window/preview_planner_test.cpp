#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "metadata/capture_time.h"
#include "renaming/preview_planner.h"
#include "window/window_fixture.h"

namespace {

// A plan of names whose "_1" becomes replacement, b_1.jpg among the folder's.
PreviewPlanner::Plan replace_plan(std::vector<std::string> names, const std::string& replacement,
                                  const FolderNames& folder) {
  NamingSettings settings;
  settings.mode = NamingMode::Replace;
  settings.find = "_1";
  settings.replacement = replacement;
  return [names = std::move(names), settings, &folder](std::vector<PlanRow>& scratch,
                                                       PreviewPlanner::Result& result) {
    NamingRule rule(settings);
    scratch.clear();
    for (const std::string& name : names)
      scratch.push_back(plan_row(rule, {&name, HashedName(name).hash, name == "b_1.jpg", true, nullptr, nullptr}));
    plan_names(scratch, folder, result.names);
  };
}

}  // namespace

TEST(PreviewPlanner, PlansTheNewestJobAsTheWindowWould) {
  const FolderNames folder{"b_1.jpg", "b_y.jpg"};
  PreviewPlanner planner{[] {}};
  planner.plan(1, replace_plan({"a_1.jpg", "b_1.jpg"}, "_x", folder));
  planner.plan(2, replace_plan({"a_1.jpg", "b_1.jpg"}, "_y", folder));
  planner.wait();
  std::optional<PreviewPlanner::Result> result = planner.take();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->ticket, 2u);  // the first, done or not, gave way
  ASSERT_EQ(result->names.size(), 2u);
  EXPECT_EQ(result->names[0].name, "a_y.jpg");
  EXPECT_EQ(result->names[1].name, "b_y_1.jpg");  // the folder holds b_y.jpg
  EXPECT_EQ(result->names[1].state, RowState::Taken);
  EXPECT_FALSE(planner.take());
  EXPECT_FALSE(planner.busy());
  // Its room comes back and is written over.
  planner.give_back(std::move(*result));
  planner.plan(3, replace_plan({"c_1.jpg"}, "_z", folder));
  planner.wait();
  result = planner.take();
  ASSERT_TRUE(result);
  ASSERT_EQ(result->names.size(), 1u);
  EXPECT_EQ(result->names[0].name, "c_z.jpg");
  EXPECT_EQ(result->names[0].state, RowState::Changed);
}

TEST(PreviewPlanner, OnceItsPlanIsTakenItIsNotBusy) {
  // The window holds its drains while the planner is busy, and lets them
  // go when it has taken the plan: busy then would hold them for good.
  const FolderNames folder;
  std::optional<PreviewPlanner::Result> taken;
  std::vector<bool> busy_after;
  PreviewPlanner* planner = nullptr;
  PreviewPlanner p{[&] {
    if (auto result = planner->take()) taken = std::move(result);
    busy_after.push_back(planner->busy());
  }};
  planner = &p;
  for (std::uint64_t ticket = 1; ticket <= 50; ++ticket) {
    taken.reset();
    p.plan(ticket, replace_plan({"a_1.jpg"}, "_x", folder));
    ASSERT_TRUE(run_until([&] { return taken && taken->ticket == ticket; }));
    ASSERT_FALSE(busy_after.back()) << "busy after plan " << ticket;
  }
}

class PlannedPreviewTest : public WindowTest {
protected:
  // Names the new ones meet among the rows left unchecked, and dates out
  // of the names' order.
  void add_rows_out_of_order() {
    constexpr int n = 1500;
    for (int i = n - 1; i >= 0; --i) {
      char name[32];
      std::snprintf(name, sizeof name, "img_%04d.jpg", i);
      add_row(name, i % 7 != 0, "File Date | 1x1 | 0KB",
              capture_key({2024, 6, 12, 9, 30, 0, 0}) + 1000LL * ((i * 31) % n));
    }
  }
  // Each row's name and label, in order.
  std::vector<std::string> labels() {
    std::vector<std::string> out;
    for (const RowView& r : rows()) out.push_back(r.filename + " " + r.markup);
    return out;
  }
};

TEST_F(PlannedPreviewTest, ALoadsLabelsArePlannedApartAndNeverShownOnRowsThatMovedSince) {
  // Every label written on the screen names its own row's new name.
  const auto labels_right = [&] {
    const ItemRange shown = p().grid.visible_range();
    for (int i = shown.first; i < std::min<int>(shown.last, static_cast<int>(p().photos.size())); ++i) {
      const std::string name = p().photos[static_cast<std::size_t>(i)].filename;
      const std::string markup = ThumbnailView::markup_for(p().photos[static_cast<std::size_t>(i)], p().photos.label(static_cast<std::size_t>(i)));
      const std::string wanted = name.substr(0, name.size() - 6) + "_x.jpg";
      if (!markup.empty() && markup.find(wanted) == std::string::npos) {
        ADD_FAILURE() << "row " << i << " (" << name << ") shows " << markup;
        return false;
      }
    }
    return true;
  };
  const auto label = [&](int i) { return ThumbnailView::markup_for(p().photos[static_cast<std::size_t>(i)], p().photos.label(static_cast<std::size_t>(i))); };
  w().set_default_size(900, 700);
  w().show();
  p().sort_combo.set_active(1);
  p().mode_combo.set_active(1);
  p().find_entry.set_text("_1");
  p().replace_entry.set_text("_x");
  p().items_total = 42;
  for (int n = 0; n < 40; ++n) p().loader.push(loaded_item("p" + std::to_string(100 + n) + "_1.jpg"));
  w().on_worker_notification();
  // The drain's preview goes to the planner, whose result the window takes
  // on a later pass of the main loop: seen in between, it is planned apart.
  bool apart = false;
  ASSERT_TRUE(run_until([&] {
    if (p().preview.busy() && label(0).empty()) apart = true;
    return apart || !label(0).empty();
  }));
  ASSERT_TRUE(apart) << "planned on the window's thread";
  // A row lands on top once the plan is done but not yet taken: that plan
  // is for rows that have moved since, and must not be shown.
  p().preview.wait();
  p().loader.push(loaded_item("a_1.jpg"));
  w().on_worker_notification();
  ASSERT_EQ(p().photos[0].filename, "a_1.jpg");
  EXPECT_TRUE(run_until([&] { return !labels_right() || (!p().preview.busy() && !label(0).empty() && !label(1).empty()); }));
  EXPECT_TRUE(labels_right());
  // The load's last rows leave every label right, planned at once.
  p().loader.push(loaded_item("z_1.jpg"));
  w().on_worker_notification();
  EXPECT_FALSE(w().load_running());
  drain_main_loop();
  EXPECT_TRUE(labels_right());
  EXPECT_NE(label(0).find("a_x.jpg"), std::string::npos);
}

TEST_F(PlannedPreviewTest, ManyRowsArePlannedApartWhileTheWindowGoesOnAndGetTheLabelsOfAPlanHere) {
  add_rows_out_of_order();
  p().preview.apart_from = 0;  // as for a folder of many thousands
  struct Step {
    const char* what;
    std::function<void()> change;
  } steps[] = {
      {"a keystroke", [&] { p().pattern_entry.set_text("img_####"); }},
      {"a check box", [&] { w().on_cell_toggled("3"); }},
      {"Select None", [&] { w().on_selection_change(false); }},
      {"Select All", [&] { w().on_selection_change(true); }},
      {"a sort by date", [&] { p().sort_combo.set_active(2); }},
      {"a date's pattern", [&] { p().pattern_entry.set_text("{date:%Y%m%d}_####"); }},
      {"the hand's order", [&] { p().sort_combo.set_active(0); }},
      {"a drag", [&] { w().on_photo_dropped(0, 700); }},
      // The photos the plan reads stay where they lie until it is done.
      {"a row removed while planned", [&] {
         p().pattern_entry.set_text("x_####");
         p().photos.remove({5, 6, 900});
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    EXPECT_TRUE(p().preview.busy()) << "planned before the change returned";
    WAIT_FOR(!p().preview.busy());
    const std::vector<std::string> apart = labels();
    // The rows in the order, and the labels, of a sort and a plan here.
    p().preview.apart_from = std::numeric_limits<std::size_t>::max();
    w().on_sort_changed();
    EXPECT_EQ(apart, labels());
    for (const std::string& label : apart)
      if (label.back() == ' ') {
        ADD_FAILURE() << "no label: " << label;
        break;
      }
    p().preview.apart_from = 0;
  }
}

TEST_F(PlannedPreviewTest, ASortsPreviewIsTheOneAFreshPreviewPlans) {
  p().preview.apart_from = std::numeric_limits<std::size_t>::max();  // on the window's thread
  add_rows_out_of_order();
  struct Case {
    const char* pattern;
    int order;
  } cases[] = {{"img_####", 1}, {"img_####", 2}, {"{date:%Y%m%d}_####", 3}, {"{date:%Y%m%d}_####", 1}};
  for (const Case& c : cases) {
    p().pattern_entry.set_text(c.pattern);
    p().sort_combo.set_active(c.order);
    const std::vector<std::string> planned = labels();
    w().update_preview();  // on the window's thread
    EXPECT_EQ(planned, labels()) << c.pattern << " order " << c.order;
    EXPECT_FALSE(p().preview.busy());
  }
}

namespace {

// A preview controller over rows of its own, outside any window.
struct Previewed {
  PhotoList photos;
  FolderSession session;
  NamingSettings settings;
  bool companions = true;
  std::vector<std::pair<int, int>> shown;  // (marked, not names) of each preview shown
  int taken = 0;
  PreviewController preview{photos, session,
                            {[this] { return settings; }, [this] { return companions; },
                             [this](const LabelCounts& c) { shown.emplace_back(c.marked, c.not_names); },
                             [this] { ++taken; }}};
  explicit Previewed(const std::vector<std::string>& names) {
    settings.pattern = "n_#";
    for (const std::string& name : names) add(photos.size(), name);
  }
  void add(std::size_t at, const std::string& name) {
    Photo photo;
    photo.filename = name;
    photo.path = "/f/" + name;
    photos.insert({{at, std::move(photo)}});
  }
  std::vector<std::string> labels() const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < photos.size(); ++i)
      out.push_back(photos.label(i).planned ? photos.label(i).name : "-");
    return out;
  }
};

}  // namespace

TEST(PreviewController, LabelsAreTheNamesABatchGivesWithTheirClashesCounted) {
  struct Case {
    const char* what;
    std::vector<std::string> rows, folder;
    const char* pattern;
    std::vector<std::string> labels;
    std::pair<int, int> counted;
  };
  const std::vector<Case> cases = {
      {"numbered", {"a.jpg", "b.png"}, {"a.jpg", "b.png"}, "n_#", {"n_1.jpg", "n_2.png"}, {0, 0}},
      {"one name taken by another file", {"a.jpg"}, {"a.jpg", "n_1.jpg"}, "n_#", {"n_1_1.jpg"}, {1, 0}},
      {"a name that is no name", {"a.jpg"}, {"a.jpg"}, "x/#", {"x/1.jpg"}, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Previewed p(c.rows);
    p.session.names = NameSet(c.folder.begin(), c.folder.end());
    p.settings.pattern = c.pattern;
    EXPECT_EQ(p.labels(), std::vector<std::string>(c.rows.size(), "-"));
    p.preview.update();
    EXPECT_EQ(p.labels(), c.labels);
    ASSERT_EQ(p.shown.size(), 1u);
    EXPECT_EQ(p.shown[0], c.counted);
  }
}

TEST_F(PlannedPreviewTest, APlanMadeApartIsShownOnlyForTheRowsItSawAndOnlyIfNoPreviewCameSince) {
  Previewed p({"b.jpg", "c.jpg"});
  p.preview.plan_apart();
  WAIT_FOR(p.taken == 1);
  EXPECT_EQ(p.labels(), (std::vector<std::string>{"n_1.jpg", "n_2.jpg"}));
  // A row comes on top while the plan is made: planned again for the rows as they are.
  p.preview.plan_apart();
  p.preview.wait();
  p.add(0, "a.jpg");
  WAIT_FOR(p.taken == 3 && !p.preview.busy());
  EXPECT_EQ(p.labels(), (std::vector<std::string>{"n_1.jpg", "n_2.jpg", "n_3.jpg"}));
  // A preview made here after it: the plan made apart is not shown over it.
  p.preview.plan_apart();
  p.settings.pattern = "m_#";
  p.preview.update();
  const std::size_t shown = p.shown.size();
  WAIT_FOR(p.taken == 4);
  EXPECT_EQ(p.shown.size(), shown);
  EXPECT_EQ(p.labels(), (std::vector<std::string>{"m_1.jpg", "m_2.jpg", "m_3.jpg"}));
  // Companions go with their images only while the check box says so.
  p.session.companions["a.jpg"] = {};
  EXPECT_NE(p.preview.companions_of("a.jpg"), nullptr);
  p.companions = false;
  EXPECT_EQ(p.preview.companions_of("a.jpg"), nullptr);
}
