#include "window/preview_controller.h"

#include <memory>
#include <optional>
#include <utility>

#include "renaming/preview_plan.h"

FactsWanted facts_wanted(const NamingRule* rule) {
  FactsWanted w;
  if (!rule) return w;
  const auto reads = [rule](Field field) { return rule->uses(field); };
  w.subsec = reads(Field::Subsec);
  w.camera = reads(Field::Camera) || reads(Field::Model);
  w.make = reads(Field::Make) || reads(Field::Model);
  w.serial = reads(Field::Serial);
  w.shot_settings = reads(Field::Lens) || reads(Field::Focal) || reads(Field::Iso) || reads(Field::Aperture) ||
                    reads(Field::Shutter);
  w.camera_name = reads(Field::Orig) || reads(Field::Camnum) || rule->restores_camera_names();
  return w;
}

void fill_facts(PhotoFacts& facts, const Photo& photo, const FactsWanted& wanted) {
  facts.capture_key = photo.key.date;
  const auto take = [](std::string& to, const std::string& from, bool wanted) {
    if (wanted)
      to.assign(from);
    else
      to.clear();
  };
  take(facts.subsec, photo.subsec, wanted.subsec);
  take(facts.camera, photo.camera, wanted.camera);
  take(facts.make, photo.make, wanted.make);
  take(facts.serial, photo.serial, wanted.serial);
  take(facts.shot_settings, photo.shot_settings, wanted.shot_settings);
  take(facts.camera_name, photo.camera_name, wanted.camera_name);
}

PhotoFacts facts_of(const Photo& photo, const NamingRule* rule) {
  PhotoFacts facts;
  fill_facts(facts, photo, facts_wanted(rule));
  return facts;
}

PreviewController::PreviewController(PhotoList& p, const FolderSession& s, Hooks h)
    : photos(p), session(s), hooks(std::move(h)) {
  // A plan apart reads the photos where they lie: none may move under it.
  photos.slots_changing.connect([this] { planner.wait(); });
}

const ImageCompanions* PreviewController::companions_of(const std::string& image) const {
  return hooks.with_companions() ? session.companions_of(image) : nullptr;
}

PreviewPlanner::Plan PreviewController::plan_for_now() {
  // What the widgets say is read here, on the window's thread; the order
  // is copied (400 KB at 100,000 rows), the photos are read where they lie.
  auto order = std::make_shared<std::vector<std::uint32_t>>();
  photos.copy_order(*order);
  planned_structure = photos.structure();
  return [this, order, sorting = sort_due, settings = hooks.settings(), with_companions = hooks.with_companions()](
             std::vector<PlanRow>& scratch, PreviewPlanner::Result& result) {
    // The result's room is a plan's before: its counts start again.
    result.marked = result.not_names = result.shared = result.not_on_disk = 0;
    result.cut_off = false;
    if (sorting) {
      // Sorted here rather than by a sorted model: a name order compares
      // collation keys made once per row, not names collated at every
      // comparison. At 100,000 rows the sort alone is longer than a frame.
      std::vector<const SortKey*> keys;
      keys.reserve(order->size());
      for (const std::uint32_t slot : *order) keys.push_back(&photos.in_slot(slot).key);
      result.new_order = sorted_order(*sorting, keys);
      std::vector<std::uint32_t> sorted(order->size());
      for (std::size_t i = 0; i < sorted.size(); ++i) sorted[i] = (*order)[static_cast<std::size_t>(result.new_order[i])];
      order->swap(sorted);
    }
    NamingRule rule(settings);
    const bool with_facts = rule.needs_facts();
    const bool any_companions = with_companions && !session.companions.empty();
    const std::vector<std::uint32_t>& at = *order;
    const std::size_t n = at.size();
    scratch.clear();
    scratch.reserve(n);
    PhotoFacts facts;
    const FactsWanted wanted = facts_wanted(&rule);
    for (std::size_t i = 0; i < n; ++i) {
      // Rows lie where they were put, not in their order, and a name longer
      // than a string holds in itself lies apart from its row, as most
      // phones' names do: both asked for ahead, the misses overlap.
      if (i + 2 * preview_lookahead < n) __builtin_prefetch(&photos.in_slot(at[i + 2 * preview_lookahead]));
      if (i + preview_lookahead < n) __builtin_prefetch(photos.in_slot(at[i + preview_lookahead]).filename.data());
      // The facts lie lines further into the row, and the shot's settings
      // on the heap: asked for ahead too when the pattern reads them.
      if (with_facts && i + 2 * preview_lookahead < n) {
        const Photo& ahead = photos.in_slot(at[i + 2 * preview_lookahead]);
        __builtin_prefetch(&ahead.camera);
        __builtin_prefetch(&ahead.shot_settings);
      }
      if (wanted.shot_settings && i + preview_lookahead < n)
        __builtin_prefetch(photos.in_slot(at[i + preview_lookahead]).shot_settings.data());
      const Photo& photo = photos.in_slot(at[i]);
      PreviewRow r;
      r.name = &photo.filename;
      r.hash = photo.name_hash;
      r.listed = photo.listed_in(session.names);
      r.selected = photo.selected;
      if (any_companions) {
        const ImageCompanions* c = session.companions_of(photo.filename);
        if (c && !c->files.own.empty()) r.companions = &c->files.own;
      }
      // Most patterns read no facts: a keystroke then costs no copies of them.
      if (with_facts && r.selected) {
        fill_facts(facts, photo, wanted);
        r.facts = &facts;
      }
      scratch.push_back(plan_row(rule, r));
    }
    result.cut_off = rule.cut_off();
    // The labels show the names the batch will really give.
    plan_names(scratch, session.names, result.names,
               {settings.extension_case, rule.equal_names_meant(), session.windows_names});
    scratch.clear();
    // Each label into its photo's slot: the window takes them by one swap.
    result.labels.resize(photos.slot_count());
    for (std::size_t i = 0; i < n && i < result.names.size(); ++i) {
      PlannedName& name = result.names[i];
      PhotoLabel& label = result.labels[at[i]];
      label.name.swap(name.name);  // each keeps the other's room
      label.state = name.state;
      label.planned = true;
      label.with_note = with_companions;
      if (name.state == RowState::Conflict || name.state == RowState::Taken) ++result.marked;
      if (name.state == RowState::NotAName) ++result.not_names;
      if (name.state == RowState::Shared) ++result.shared;
      if (name.state == RowState::NotOnDisk) ++result.not_on_disk;
    }
  };
}

void PreviewController::update() {
  if (photos.size() < apart_from)
    plan_here();
  else
    plan_apart();
}

void PreviewController::plan_here() {
  // A plan apart may still read the photos, and remembers on them whether
  // the folder lists their names: one thread at a time.
  planner.wait();
  ++ticket;  // whatever is planned apart is out of date
  PreviewPlanner::Plan plan = plan_for_now();
  here.new_order.clear();
  plan(here_scratch, here);
  show(here);
}

void PreviewController::sort(RowOrder order) {
  if (order == RowOrder::Manual)
    sort_due.reset();
  else
    sort_due = order;
  update();
}

void PreviewController::settle() {
  if (!sort_due) return;
  planner.wait();
  on_planned();  // a plan done, for these rows and this preview, brings the sort
  if (sort_due) plan_here();
}

void PreviewController::show(PreviewPlanner::Result& result) {
  if (!result.new_order.empty()) {
    photos.reorder(result.new_order);
    sort_due.reset();
  }
  // The structure the labels were planned for, now that the rows are in it.
  if (photos.relabel(result.labels))
    hooks.shown({result.marked, result.not_names, result.not_on_disk, result.shared, result.cut_off});
}

void PreviewController::plan_apart() {
  planner.plan(++ticket, plan_for_now());
}

void PreviewController::on_planned() {
  if (std::optional<PreviewPlanner::Result> result = planner.take()) {
    if (result->ticket != ticket) {
      // A preview came since.
    } else if (planned_structure != photos.structure()) {
      plan_apart();  // for rows that moved since
    } else {
      show(*result);
    }
    planner.give_back(std::move(*result));
  }
  hooks.taken();
}

void PreviewController::forget_planned() {
  planner.wait();
  ++ticket;
}
