#include <filesystem>
#include <optional>

#include "names/i18n.h"
#include "renaming/label_markup.h"
#include "renaming/name_plan.h"
#include "renaming/naming_rule.h"
#include "renaming/preview_plan.h"
#include "window/renamer_window.h"

NamingSettings RenamerWindow::naming_settings() const {
  NamingSettings settings;
  settings.mode = mode_combo.get_active_row_number() == 1 ? NamingMode::Replace
                                                          : NamingMode::Sequential;
  settings.start_number = start_number_spin.get_value_as_int();
  settings.pattern = pattern_entry.get_text().raw();
  settings.find = find_entry.get_text().raw();
  settings.replacement = replace_entry.get_text().raw();
  settings.number_per_day = number_per_day_check.get_active();
  std::string folder = session.folder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  settings.folder_name = std::filesystem::path(folder).filename().string();
  return settings;
}

PhotoFacts RenamerWindow::row_facts(const Photo& photo, const NamingRule* rule) const {
  PhotoFacts facts;
  facts.capture_key = photo.key.date;
  if (!rule || rule->uses(Field::Subsec)) facts.subsec = photo.subsec;
  if (!rule || rule->uses(Field::Camera)) facts.camera = photo.camera;
  if (!rule || rule->uses(Field::Make)) facts.make = photo.make;
  return facts;
}

template <typename Use>
void RenamerWindow::each_preview_row(const NamingRule& rule, Use&& use) {
  const bool with_facts = rule.needs_facts();
  const bool with_companions = companions_of_any();
  PhotoFacts facts;
  for (std::size_t i = 0; i < photos.size(); ++i) {
    // A name longer than a string holds in itself lies apart from its row,
    // as most phones' names do: asked for ahead, the misses overlap.
    if (i + preview_lookahead < photos.size()) __builtin_prefetch(photos[i + preview_lookahead].filename.data());
    const Photo& photo = photos[i];
    PreviewRow r;
    r.name = &photo.filename;
    r.hash = photo.name_hash;
    r.listed = photo.listed_in(session.names);
    r.selected = photo.selected;
    if (with_companions) {
      const ImageCompanions* c = companions_of(photo.filename);
      if (c && !c->files.own.empty()) r.companions = &c->files.own;
    }
    // Most patterns read no facts: a keystroke then costs no copies of them.
    if (with_facts && r.selected) {
      facts = row_facts(photo, &rule);
      r.facts = &facts;
    }
    use(r);
  }
}

void RenamerWindow::update_preview() {
  pacer.preview_replaced();
  ++preview_ticket;  // whatever is planned apart is out of date
  NamingRule rule(naming_settings());
  // Kept from the last preview, with their room: megabytes at 20,000 rows.
  std::vector<PlanRow>& plan_rows = preview_rows;
  plan_rows.clear();
  plan_rows.reserve(photos.size());
  each_preview_row(rule, [&](const PreviewRow& row) { plan_rows.push_back(plan_row(rule, row)); });
  // The labels show the names the batch will really give.
  plan_names(plan_rows, session.names, preview_names);
  plan_rows.clear();
  show_preview(preview_names);
}

void RenamerWindow::show_preview(std::vector<PlannedName>& names) {
  int marked = 0, not_names = 0;
  for (const PlannedName& planned : names) {
    if (planned.state == RowState::Conflict || planned.state == RowState::Taken) ++marked;
    if (planned.state == RowState::NotAName) ++not_names;
  }
  if (names.size() == photos.size()) {
    const bool with_note = companions_of_any();
    // Swapped in: the rows' last names give their room to the next plan.
    photos.relabel([&](std::size_t i, PhotoLabel& label) {
      label.name.swap(names[i].name);
      label.state = names[i].state;
      label.planned = true;
      label.with_note = with_note;
    });
  }
  show_clash_summary(clash_summary(marked, not_names));
  pacer.preview_shown();
}

void RenamerWindow::read_rows_for_plan(PreviewInput& input) {
  std::vector<PreviewRow>& rows = input.rows;
  input.settings = naming_settings();
  const NamingRule rule(input.settings);
  const std::size_t count = photos.size();
  input.names.clear();
  input.facts.clear();
  rows.clear();
  // Reserved whole: rows point into them.
  rows.reserve(count);
  input.names.reserve(count);
  input.facts.reserve(rule.needs_facts() ? count : 0);
  each_preview_row(rule, [&](const PreviewRow& row) {
    PreviewRow copied = row;
    copied.name = &input.names.emplace_back(*row.name);
    if (row.facts) copied.facts = &input.facts.emplace_back(*row.facts);
    rows.push_back(copied);
  });
}

void RenamerWindow::plan_preview_apart() {
  PreviewInput input = planner.room_for_input();  // the planner's from now on
  read_rows_for_plan(input);
  planned_structure = photos.structure();
  planner.plan(++preview_ticket, std::move(input), session.names);
}

void RenamerWindow::on_preview_planned() {
  if (std::optional<PreviewPlanner::Result> result = planner.take()) {
    if (result->ticket != preview_ticket) {
      planner.give_back(std::move(result->names));  // a preview came since
    } else if (planned_structure != photos.structure()) {
      planner.give_back(std::move(result->names));  // for rows that moved since
      plan_preview_apart();
    } else {
      show_plan(*result);
    }
  }
  // A drain held for the plan may go.
  pacer.released();
}

void RenamerWindow::show_plan(PreviewPlanner::Result& result) {
  show_preview(result.names);
  planner.give_back(std::move(result.names));
}

void RenamerWindow::forget_planned_preview() {
  planner.wait();
  ++preview_ticket;
}

bool RenamerWindow::companions_of_any() const {
  return !session.companions.empty() && companions_check.get_active();
}

const ImageCompanions* RenamerWindow::companions_of(const std::string& image) const {
  return companions_of_any() ? session.companions_of(image) : nullptr;
}

void RenamerWindow::show_clash_summary(const std::string& text) {
  if (text == shown_clash_summary) return;
  if (!shown_clash_summary.empty()) status_bar.pop(clash_context);
  shown_clash_summary = text;
  if (!text.empty()) status_bar.push(text, clash_context);
}

void RenamerWindow::on_mode_changed() {
  mode_stack.set_visible_child(mode_combo.get_active_row_number() == 0 ? "Pattern" : "Replace");
  update_preview();
}

void RenamerWindow::build_insert_menu() {
  static const std::pair<const char*, const char*> fields[] = {
      {N_("Date"), "{date}"},          {N_("Time"), "{time}"},     {N_("Date and time"), "{date:%Y%m%d_%H%M%S}"},
      {N_("Sub-seconds"), "{subsec}"}, {N_("Camera"), "{camera}"}, {N_("Original name"), "{name}"},
      {N_("Folder name"), "{folder}"}, {N_("Number"), "###"}};
  for (const auto& [label, field] : fields) {
    auto* item = Gtk::manage(new Gtk::MenuItem(gettext(label)));
    const std::string text = field;
    item->signal_activate().connect([this, text] { insert_pattern_field(text); });
    insert_menu.append(*item);
  }
  insert_menu.show_all();
  insert_button.set_label(_("Insert"));
  insert_button.set_tooltip_text(_("Insert a field at the cursor"));
  insert_button.set_popup(insert_menu);
}

void RenamerWindow::insert_pattern_field(const std::string& field) {
  // As typing would: a selected text is replaced.
  int start = 0, end = 0;
  if (pattern_entry.get_selection_bounds(start, end)) pattern_entry.delete_text(start, end);
  int position = pattern_entry.get_position();
  pattern_entry.insert_text(field, static_cast<int>(field.size()), position);
  pattern_entry.set_position(position);
}
