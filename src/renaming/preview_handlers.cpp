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
  std::string folder = current_folder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  settings.folder_name = std::filesystem::path(folder).filename().string();
  return settings;
}

PhotoFacts RenamerWindow::row_facts(const Gtk::TreeModel::const_iterator& row,
                                    const NamingRule* rule) const {
  PhotoFacts facts;
  facts.capture_key = row->get_value(columns.col_date_key);
  if (!rule || rule->uses(Field::Subsec)) facts.subsec = row->get_value(columns.col_subsec);
  if (!rule || rule->uses(Field::Camera)) facts.camera = row->get_value(columns.col_camera);
  if (!rule || rule->uses(Field::Make)) facts.make = row->get_value(columns.col_make);
  return facts;
}

template <typename Use>
void RenamerWindow::each_preview_row(const NamingRule& rule, std::vector<const ImageCompanions*>& companions,
                                     Use&& use) {
  const bool with_facts = rule.needs_facts();
  const RowMirror::Rows rows = row_mirror->rows();
  companions.clear();
  if (companions_of_any()) companions.reserve(rows.size());
  GtkTreeModel* model = GTK_TREE_MODEL(list_store->gobj());
  PhotoFacts facts;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Rows live apart on the heap: asked for ahead, their misses overlap
    // instead of coming one after another, most of a preview while a load
    // fills the caches.
    if (i + 2 * preview_lookahead < rows.size()) __builtin_prefetch(&rows[i + 2 * preview_lookahead]);
    // A name longer than a string holds in itself lies apart from its row,
    // as most phones' names do: asked for once its row has come.
    if (i + preview_lookahead < rows.size()) __builtin_prefetch(rows[i + preview_lookahead].name.data());
    const RowMirror::Row& row = rows[i];
    PreviewRow r;
    r.name = &row.name;
    r.hash = row.name_hash;
    r.listed = row.listed_in(folder_names);
    r.selected = row.selected;
    if (companions.capacity() > 0) {
      companions.push_back(companions_of(row.name));
      const ImageCompanions* c = companions.back();
      if (c && !c->files.own.empty()) r.companions = &c->files.own;
    }
    // Most patterns read no facts: a keystroke then costs no copies of them.
    if (with_facts && r.selected) {
      GtkTreeIter iter = row.iter;
      facts = row_facts(Gtk::TreeModel::const_iterator(model, &iter), &rule);
      r.facts = &facts;
    }
    use(r);
  }
}

void RenamerWindow::update_preview() {
  if (preview_suspended) return;
  drained_preview.disconnect();
  ++preview_ticket;  // whatever is planned apart is out of date
  NamingRule rule(naming_settings());
  PendingLabels labels;
  // Kept from the last preview, with its capacity: megabytes at 20,000 rows.
  std::vector<PlanRow>& plan_rows = preview_rows;
  plan_rows.clear();
  plan_rows.reserve(row_mirror->rows().size());
  each_preview_row(rule, labels.companions, [&](const PreviewRow& row) { plan_rows.push_back(plan_row(rule, row)); });
  // The labels show the names the batch will really give.
  // Into the last labels' room: megabytes at 20,000 rows, mapped afresh
  // while a load grows the folder, and unmapped on every core it ran on.
  labels.names = std::move(pending_labels.names);
  pending_labels = {};
  plan_names(plan_rows, folder_names, labels.names);
  plan_rows.clear();
  labels.structure = grid.structure_changes();
  show_preview(std::move(labels));
}

void RenamerWindow::show_preview(PendingLabels labels) {
  int marked = 0, not_names = 0;
  for (const PlannedName& planned : labels.names) {
    if (planned.state == RowState::Conflict || planned.state == RowState::Taken) ++marked;
    if (planned.state == RowState::NotAName) ++not_names;
  }
  show_labels(std::move(labels));
  show_clash_summary(clash_summary(marked, not_names));
  last_preview_at = std::chrono::steady_clock::now();
}

void RenamerWindow::read_rows_for_plan(PreviewInput& input, bool copy_names,
                                       std::vector<const ImageCompanions*>& companions) {
  std::vector<PreviewRow>& rows = input.rows;
  input.settings = naming_settings();
  const NamingRule rule(input.settings);
  const std::size_t count = row_mirror->rows().size();
  input.names.clear();
  input.facts.clear();
  input.order.clear();
  rows.clear();
  // Reserved whole: rows point into them.
  rows.reserve(count);
  input.names.reserve(copy_names ? count : 0);
  input.facts.reserve(rule.needs_facts() ? count : 0);
  each_preview_row(rule, companions, [&](const PreviewRow& row) {
    PreviewRow copied = row;
    if (copy_names) copied.name = &input.names.emplace_back(*row.name);
    if (row.facts) copied.facts = &input.facts.emplace_back(*row.facts);
    rows.push_back(copied);
  });
}

void RenamerWindow::plan_preview_apart() {
  if (preview_suspended) return;
  PreviewInput input = planner.room_for_input();  // the planner's from now on
  read_rows_for_plan(input, true, planned_companions);
  planned_structure = grid.structure_changes();
  planner.plan(++preview_ticket, std::move(input), folder_names);
}

void RenamerWindow::on_preview_planned() {
  if (std::optional<PreviewPlanner::Result> result = planner.take()) {
    if (result->ticket != preview_ticket) {
      planner.give_back(std::move(result->names));  // a preview came since
    } else if (planned_structure != grid.structure_changes()) {
      planner.give_back(std::move(result->names));  // for rows that moved since
      plan_preview_apart();
    } else {
      show_plan(*result, planned_structure);
    }
  }
  if (drain_after_plan && !planner.busy()) {
    drain_after_plan = false;
    drain_around_frames();
  }
}

void RenamerWindow::show_plan(PreviewPlanner::Result& result, unsigned structure) {
  PendingLabels labels;
  labels.names = std::move(result.names);
  labels.companions = std::move(planned_companions);
  labels.structure = structure;
  planner.give_back(std::move(pending_labels.names));
  pending_labels = {};
  show_preview(std::move(labels));
}

bool RenamerWindow::plan_reordered_preview(const std::vector<int>& new_order) {
  // Below this, the plan costs less than handing it over.
  constexpr std::size_t least_rows = 1000;
  const std::size_t rows = row_mirror->rows().size();
  if (preview_suspended || rows < least_rows || new_order.size() != rows) return false;
  // The names are the mirror's own: a reorder moves the rows' places, not
  // the rows, and nothing else runs until the plan is taken.
  PreviewInput input = planner.room_for_input();
  std::vector<const ImageCompanions*> companions;
  read_rows_for_plan(input, false, companions);
  input.order = new_order;
  planned_companions.clear();
  if (!companions.empty())
    for (const int from : new_order) planned_companions.push_back(companions[static_cast<std::size_t>(from)]);
  drained_preview.disconnect();
  planner.plan(++preview_ticket, std::move(input), folder_names);
  return true;
}

void RenamerWindow::show_reordered_preview() {
  planner.wait();
  std::optional<PreviewPlanner::Result> result = planner.take();
  if (result && result->ticket == preview_ticket && result->names.size() == row_mirror->rows().size()) {
    show_plan(*result, grid.structure_changes());
    return;
  }
  if (result) planner.give_back(std::move(result->names));
  update_preview();
}

void RenamerWindow::forget_planned_preview() {
  planner.wait();
  ++preview_ticket;
}

bool RenamerWindow::companions_of_any() const {
  return !folder_companions.empty() && companions_check.get_active();
}

const RenamerWindow::ImageCompanions* RenamerWindow::companions_of(const std::string& image) const {
  if (!companions_of_any()) return nullptr;
  const auto it = folder_companions.find(image);
  return it == folder_companions.end() ? nullptr : &it->second;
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
