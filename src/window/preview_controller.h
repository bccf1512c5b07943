#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "loading/folder_session.h"
#include "metadata/photo_facts.h"
#include "model/photo_list.h"
#include "model/row_order.h"
#include "renaming/name_plan.h"
#include "renaming/naming_rule.h"
#include "renaming/preview_planner.h"

// A photo's facts as a pattern reads them; with a rule, only those it reads.
PhotoFacts facts_of(const Photo& photo, const NamingRule* rule = nullptr);
// Which facts a rule reads (all, for none), asked once per plan.
struct FactsWanted {
  bool subsec = true, camera = true, make = true, serial = true, shot_settings = true, camera_name = true;
};
FactsWanted facts_wanted(const NamingRule* rule);
// The facts wanted into facts, whose strings keep their room from row to row.
void fill_facts(PhotoFacts& facts, const Photo& photo, const FactsWanted& wanted);

// Works out the labels, the name each photo will really get: on the
// window's thread for a few rows, or on the planner's, which reads the
// photos where they lie while the window goes on. A plan made apart is
// shown only if no preview came since and the rows are still where it saw
// them; the labels then come in by one swap.
class PreviewController {
public:
  struct Hooks {
    std::function<NamingSettings()> settings;  // the rule the widgets say
    std::function<bool()> with_companions;     // companions go with their images
    // A preview was shown: how many names clash, are not names or share one.
    std::function<void(const LabelCounts& counts)> shown;
    // A plan made apart was taken: what waited for it may go.
    std::function<void()> taken;
  };
  PreviewController(PhotoList& photos, const FolderSession& session, Hooks hooks);
  PreviewController(const PreviewController&) = delete;
  PreviewController& operator=(const PreviewController&) = delete;

  // Plans the labels: now for fewer rows than apart_from, apart beyond.
  void update();
  // Plans them on the planner's thread and shows them when it is done.
  void plan_apart();
  // Puts the rows in order and plans their labels: now for a few rows;
  // beyond, the planner sorts them too, and they move when their labels
  // come. Manual leaves them where they are.
  void sort(RowOrder order);
  // Until the rows are in the order last asked for: what reads them in
  // their order, as a batch numbers them, comes after.
  void settle();
  // Before the session's names or companions change: the planner reads them.
  void forget_planned();
  bool busy() const { return planner.busy(); }
  void wait() { planner.wait(); }
  // Below this many rows a plan (6 ms at 20,000) comes with the change
  // that asked for it, in the same frame; from it on (30 ms at 100,000) it
  // would hold the window past its frame, and is made apart, its labels a
  // frame or so later. A choice by the last plans' cost kept 20,000 rows
  // apart even at 10 ms: plans made apart were dearer than made here.
  std::size_t apart_from = 30000;

  // An image's companions while they go with it.
  const ImageCompanions* companions_of(const std::string& image) const;

private:
  PreviewPlanner::Plan plan_for_now();
  // The plan made on the window's thread, after the sort that is due.
  void plan_here();
  void on_planned();
  // result's labels are swapped in, and it keeps the last ones for their room.
  void show(PreviewPlanner::Result& result);

  PhotoList& photos;
  const FolderSession& session;
  Hooks hooks;
  PreviewPlanner::Result here;          // room for plans made on the window's thread
  std::vector<PlanRow> here_scratch;    // likewise
  PreviewPlanner planner{[this] { on_planned(); }};
  // Every preview counts one up: a plan made apart before the last is out
  // of date, as is one planned for rows that moved since.
  std::uint64_t ticket = 0;
  unsigned planned_structure = 0;
  // Asked for and not yet shown: every plan sorts first until one is.
  std::optional<RowOrder> sort_due;
};
