#include "window/preview_controller.h"

#include <optional>

#include "renaming/preview_plan.h"

PhotoFacts facts_of(const Photo& photo, const NamingRule* rule) {
  PhotoFacts facts;
  facts.capture_key = photo.key.date;
  if (!rule || rule->uses(Field::Subsec)) facts.subsec = photo.subsec;
  if (!rule || rule->uses(Field::Camera)) facts.camera = photo.camera;
  if (!rule || rule->uses(Field::Make)) facts.make = photo.make;
  return facts;
}

PreviewController::PreviewController(PhotoList& p, const FolderSession& s, Hooks h)
    : photos(p), session(s), hooks(std::move(h)) {}

const ImageCompanions* PreviewController::companions_of(const std::string& image) const {
  return hooks.with_companions() ? session.companions_of(image) : nullptr;
}

template <typename Use>
void PreviewController::each_row(const NamingRule& rule, Use&& use) {
  const bool with_facts = rule.needs_facts();
  const bool with_companions = !session.companions.empty() && hooks.with_companions();
  PhotoFacts facts;
  for (std::size_t i = 0; i < photos.size(); ++i) {
    // Rows lie where they were put, not in their order, and a name longer
    // than a string holds in itself lies apart from its row, as most
    // phones' names do: both asked for ahead, the misses overlap.
    if (i + 2 * preview_lookahead < photos.size()) photos.prefetch(i + 2 * preview_lookahead);
    if (i + preview_lookahead < photos.size()) __builtin_prefetch(photos[i + preview_lookahead].filename.data());
    const Photo& photo = photos[i];
    PreviewRow r;
    r.name = &photo.filename;
    r.hash = photo.name_hash;
    r.listed = photo.listed_in(session.names);
    r.selected = photo.selected;
    if (with_companions) {
      const ImageCompanions* c = session.companions_of(photo.filename);
      if (c && !c->files.own.empty()) r.companions = &c->files.own;
    }
    // Most patterns read no facts: a keystroke then costs no copies of them.
    if (with_facts && r.selected) {
      facts = facts_of(photo, &rule);
      r.facts = &facts;
    }
    use(r);
  }
}

void PreviewController::update() {
  ++ticket;  // whatever is planned apart is out of date
  NamingRule rule(hooks.settings());
  plan_rows.clear();
  plan_rows.reserve(photos.size());
  each_row(rule, [&](const PreviewRow& row) { plan_rows.push_back(plan_row(rule, row)); });
  // The labels show the names the batch will really give.
  plan_names(plan_rows, session.names, names);
  plan_rows.clear();
  show(names);
}

void PreviewController::show(std::vector<PlannedName>& planned) {
  int marked = 0, not_names = 0;
  for (const PlannedName& name : planned) {
    if (name.state == RowState::Conflict || name.state == RowState::Taken) ++marked;
    if (name.state == RowState::NotAName) ++not_names;
  }
  if (planned.size() == photos.size()) {
    const bool with_note = hooks.with_companions();
    // Swapped in: the rows' last names give their room to the next plan.
    photos.relabel([&](std::size_t i, PhotoLabel& label) {
      label.name.swap(planned[i].name);
      label.state = planned[i].state;
      label.planned = true;
      label.with_note = with_note;
    });
  }
  hooks.shown(marked, not_names);
}

void PreviewController::plan_apart() {
  PreviewInput input = planner.room_for_input();  // the planner's from now on
  input.settings = hooks.settings();
  const NamingRule rule(input.settings);
  const std::size_t count = photos.size();
  input.names.clear();
  input.facts.clear();
  input.rows.clear();
  // Reserved whole, as rows point into them: copies, since the rows move
  // while the plan is made.
  input.rows.reserve(count);
  input.names.reserve(count);
  input.facts.reserve(rule.needs_facts() ? count : 0);
  each_row(rule, [&](const PreviewRow& row) {
    PreviewRow copied = row;
    copied.name = &input.names.emplace_back(*row.name);
    if (row.facts) copied.facts = &input.facts.emplace_back(*row.facts);
    input.rows.push_back(copied);
  });
  planned_structure = photos.structure();
  planner.plan(++ticket, std::move(input), session.names);
}

void PreviewController::on_planned() {
  if (std::optional<PreviewPlanner::Result> result = planner.take()) {
    if (result->ticket != ticket) {
      planner.give_back(std::move(result->names));  // a preview came since
    } else if (planned_structure != photos.structure()) {
      planner.give_back(std::move(result->names));  // for rows that moved since
      plan_apart();
    } else {
      show(result->names);
      planner.give_back(std::move(result->names));
    }
  }
  hooks.taken();
}

void PreviewController::forget_planned() {
  planner.wait();
  ++ticket;
}
