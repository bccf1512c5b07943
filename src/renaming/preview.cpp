/*
 * Works out each listed row's new name from the settings and writes it into the grid's labels. The
 * widgets are read into NamingSettings, a NamingRule gives the wanted names in list order,
 * plan_names settles them against the folder's names, and a second walk over the list writes the
 * markup. Both walks must meet the rows in the same order, since plan rows, names and companions
 * are matched by index alone.
 */
#include <filesystem>
#include <unordered_set>

#include "renaming/label_markup.h"
#include "renaming/name_plan.h"
#include "renaming/naming_rule.h"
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
  // The path library finds no filename after a trailing slash, so "/photos/trip/" is first cut to
  // "/photos/trip", which gives "trip". The root "/" stays whole.
  std::string folder = current_folder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  settings.folder_name = std::filesystem::path(folder).filename().string();
  return settings;
}

// A null rule copies every optional fact; with a rule, a fact its fields do not use stays empty.
// The capture key is read either way.
PhotoFacts RenamerWindow::row_facts(const Gtk::TreeModel::const_iterator& row,
                                    const NamingRule* rule) const {
  PhotoFacts facts;
  facts.capture_key = row->get_value(columns.col_date_key);
  if (!rule || rule->uses(Field::Subsec)) facts.subsec = row->get_value(columns.col_subsec);
  if (!rule || rule->uses(Field::Camera)) facts.camera = row->get_value(columns.col_camera);
  if (!rule || rule->uses(Field::Make)) facts.make = row->get_value(columns.col_make);
  return facts;
}

void RenamerWindow::update_preview() {
  if (preview_suspended) return;
  NamingRule rule(naming_settings());
  const bool with_facts = rule.needs_facts();
  std::vector<PlanRow> plan_rows;
  plan_rows.reserve(list_store->children().size());
  std::vector<const ImageCompanions*> companions;  // by row; empty when no image has any
  if (companions_of_any()) companions.reserve(plan_rows.capacity());
  for (const auto& row : list_store->children()) {
    PlanRow r;
    r.current = row.get_value(columns.col_filename);
    r.selected = row.get_value(columns.col_selected);
    // Capacity serves as the flag here: it is above zero once the reserve above ran for a list
    // with rows. Each row then pushes an entry, null if it has no companions, to keep the indexes
    // in step.
    if (companions.capacity() > 0) {
      companions.push_back(companions_of(r.current));
      // A pointer into folder_companions, not a copy: the map must stay unchanged until the names
      // are planned.
      if (companions.back() && !companions.back()->files.own.empty()) r.companions = &companions.back()->files.own;
    }
    // Most patterns read no facts: a keystroke then costs no copies of them.
    r.wanted = with_facts && r.selected ? rule.next_name(r.current, true, row_facts(row, &rule))
                                        : rule.next_name(r.current, r.selected);
    plan_rows.push_back(std::move(r));
  }
  // The labels show the names the batch will really give.
  const std::vector<PlannedName> names = plan_names(plan_rows, folder_names);
  int marked = 0, not_names = 0;
  thumbnails.update_labels(
      [&] {
        std::size_t i = 0;
        for (auto& row : list_store->children()) {
          const PlannedName& planned = names[i];
          // i moves on here, so further down this row's companions are at i - 1.
          const PlanRow& r = plan_rows[i++];
          if (planned.state == RowState::Conflict || planned.state == RowState::Taken) ++marked;
          if (planned.state == RowState::NotAName) ++not_names;
          std::string info = row.get_value(columns.col_info);
          if (!companions.empty() && companions[i - 1]) info += companions[i - 1]->note;
          std::string markup = label_markup(planned.state, planned.name, r.current, info);
          // An unchanged label needs no row change, which spares the grid a redraw.
          if (row.get_value(columns.col_markup) != markup) row.set_value(columns.col_markup, markup);
        }
      });
  show_clash_summary(clash_summary(marked, not_names));
}

bool RenamerWindow::companions_of_any() const {
  return !folder_companions.empty() && companions_check.get_active();
}

// The result points into folder_companions and is null when the option is off or the image has no
// entry.
const RenamerWindow::ImageCompanions* RenamerWindow::companions_of(const std::string& image) const {
  if (!companions_of_any()) return nullptr;
  const auto it = folder_companions.find(image);
  return it == folder_companions.end() ? nullptr : &it->second;
}

void RenamerWindow::show_clash_summary(const std::string& text) {
  if (text == shown_clash_summary) return;
  // Messages stack up per context, so the old one is popped before another is pushed; an empty
  // text only pops.
  if (!shown_clash_summary.empty()) status_bar.pop(clash_context);
  shown_clash_summary = text;
  if (!text.empty()) status_bar.push(text, clash_context);
}

void RenamerWindow::on_mode_changed() {
  mode_stack.set_visible_child(mode_combo.get_active_row_number() == 0 ? "Pattern" : "Replace");
  update_preview();
}
