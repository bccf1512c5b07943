#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "loading/folder_session.h"
#include "metadata/photo_facts.h"
#include "model/photo_list.h"
#include "renaming/name_plan.h"
#include "renaming/naming_rule.h"
#include "renaming/preview_planner.h"

// A photo's facts as a pattern reads them; with a rule, only those it reads.
PhotoFacts facts_of(const Photo& photo, const NamingRule* rule = nullptr);

// Works out the labels, the name each photo will really get: on the
// window's thread, or, while a load adds rows, on the planner's from a
// copy of the rows. A plan made apart is shown only if no preview came
// since and the rows are still where it saw them.
class PreviewController {
public:
  struct Hooks {
    std::function<NamingSettings()> settings;  // the rule the widgets say
    std::function<bool()> with_companions;     // companions go with their images
    // A preview was shown: how many names clash and how many are not names.
    std::function<void(int marked, int not_names)> shown;
    // A plan made apart was taken: what waited for it may go.
    std::function<void()> taken;
  };
  PreviewController(PhotoList& photos, const FolderSession& session, Hooks hooks);
  PreviewController(const PreviewController&) = delete;
  PreviewController& operator=(const PreviewController&) = delete;

  // Plans and shows the labels now.
  void update();
  // Plans them on the planner's thread and shows them when it is done.
  void plan_apart();
  // Before the session's names or companions change: the planner reads them.
  void forget_planned();
  bool busy() const { return planner.busy(); }
  void wait() { planner.wait(); }

  // An image's companions while they go with it.
  const ImageCompanions* companions_of(const std::string& image) const;

private:
  // Each row as a preview reads it, in order: its facts and companions as
  // the rule and the check box want them.
  template <typename Use>
  void each_row(const NamingRule& rule, Use&& use);
  void on_planned();
  // names is given back emptied, its room kept.
  void show(std::vector<PlannedName>& names);

  PhotoList& photos;
  const FolderSession& session;
  Hooks hooks;
  std::vector<PlanRow> plan_rows;  // kept for their room: megabytes at 20,000 rows
  std::vector<PlannedName> names;  // the same
  PreviewPlanner planner{[this] { on_planned(); }};
  // Every preview counts one up: a plan made apart before the last is out
  // of date, as is one planned for rows that moved since.
  std::uint64_t ticket = 0;
  unsigned planned_structure = 0;
};
