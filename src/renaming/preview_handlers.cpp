/*
 * Carries a change of the naming controls to the preview, and the preview's counts back to the
 * status bar. A change passes through on_naming_changed, which stops at an unusable expression and
 * otherwise calls update_preview. Once labels are shown, on_preview_shown joins the counts with
 * notes drawn from the current settings into one text. The insert menu writes its fields into the
 * pattern entry at the cursor.
 */
#include <algorithm>
#include <filesystem>

#include "names/i18n.h"
#include "renaming/label_markup.h"
#include "renaming/name_plan.h"
#include "renaming/naming_rule.h"
#include "renaming/preview_plan.h"
#include "window/renamer_window.h"

NamingSettings RenamerWindow::naming_settings() const {
  NamingSettings settings;
  // Only row 1 means Replace; with no active row the combo answers -1, which gives Sequential.
  settings.mode = mode_combo.get_active_row_number() == 1 ? NamingMode::Replace
                                                          : NamingMode::Sequential;
  settings.start_number = start_number_spin.get_value_as_int();
  settings.pattern = pattern_entry.get_text().raw();
  settings.find = find_entry.get_text().raw();
  settings.replacement = replace_entry.get_text().raw();
  settings.find_regex = regex_check.get_active();
  settings.replace_all = replace_all_check.get_active();
  settings.number_per_day = number_per_day_check.get_active();
  // No active row is -1, lifted to 0 before the cast. The combo's rows must stand in the order of
  // ExtensionCase's values.
  settings.extension_case = static_cast<ExtensionCase>(std::max(0, extension_combo.get_active_row_number()));
  std::string folder = session.folder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  settings.folder_name = std::filesystem::path(folder).filename().string();
  return settings;
}

void RenamerWindow::update_preview() {
  // The pacer is told first, so that even a preview shown from within update() could not report
  // preview_shown ahead of this call.
  pacer.preview_replaced();
  preview.update();
}

void RenamerWindow::on_preview_shown(const LabelCounts& counts) {
  std::string text = clash_summary(counts.marked, counts.not_names, counts.not_on_disk);
  const NamingSettings settings = naming_settings();
  // Puts ". " only between two texts: "A" then "B" reads "A. B", while a first note stands alone
  // and an empty one adds nothing.
  const auto add = [&](const std::string& note) {
    if (!note.empty()) text += (text.empty() ? "" : ". ") + note;
  };
  add(shared_names_note(settings, counts.shared));
  if (counts.cut_off)
    add(_("The regular expression was stopped on a name that would have taken it too long: from that name on, "
          "no name is changed"));
  // These notes are judged from the settings alone, so without this test they could appear with no
  // photos listed.
  if (!photos.empty()) {
    add(doubled_extension_note(settings));
    add(days_apart_note(settings));
  }
  show_clash_summary(text);
  pacer.preview_shown();
}

void RenamerWindow::show_clash_summary(const std::string& text) {
  if (text == shown_clash_summary) return;
  // The summary holds one message in its context: the earlier one is popped first, or it would
  // come back when the newer is popped.
  if (!shown_clash_summary.empty()) status_bar.pop(clash_context);
  shown_clash_summary = text;
  if (!text.empty()) status_bar.push(text, clash_context);
}

void RenamerWindow::on_naming_changed() {
  retire_report();
  remember_later();
  // An expression that cannot be used says why beside Find, and the labels
  // stay as they were.
  const std::string why = NamingRule(naming_settings()).regex_error();
  // Set before the return below, and also when empty, which clears the reason left by an earlier
  // bad expression.
  find_message.set_text(why);
  find_message.set_tooltip_text(why);
  if (!why.empty()) return;
  update_preview();
}

void RenamerWindow::on_mode_changed() {
  apply_mode_visibility();
  on_naming_changed();
}

void RenamerWindow::build_insert_menu() {
  // In groups: when, which camera, how it was shot, which file; a null
  // label parts them.
  static const std::pair<const char*, const char*> fields[] = {
      {N_("Date"), "{date}"},
      {N_("Time"), "{time}"},
      {N_("Date and time"), "{date:%Y%m%d_%H%M%S}"},
      {N_("Sub-seconds"), "{subsec}"},
      {nullptr, nullptr},
      {N_("Camera"), "{camera}"},
      {N_("Model"), "{model}"},
      {N_("Serial number"), "{serial}"},
      {nullptr, nullptr},
      {N_("Lens"), "{lens}"},
      {N_("Focal length"), "{focal}"},
      {N_("ISO"), "{iso}"},
      {N_("Aperture"), "{aperture}"},
      {N_("Shutter speed"), "{shutter}"},
      {nullptr, nullptr},
      {N_("Camera's name"), "{orig}"},
      {N_("Camera's number"), "{camnum}"},
      {N_("Current name"), "{name}"},
      {N_("Folder name"), "{folder}"},
      {N_("Number"), "###"}};
  for (const auto& [label, field] : fields) {
    if (!label) {
      insert_menu.append(*Gtk::manage(new Gtk::SeparatorMenuItem()));
      continue;
    }
    // N_ only marks the table's labels for translation; the lookup happens here, when the menu is
    // built.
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
  // The deletion comes before the cursor is read, since removing text can shift it.
  if (pattern_entry.get_selection_bounds(start, end)) pattern_entry.delete_text(start, end);
  int position = pattern_entry.get_position();
  // The length is in bytes, the position in characters. insert_text moves position past the new
  // text: "{iso}" put in at 1 leaves it at 6, where the cursor then goes.
  pattern_entry.insert_text(field, static_cast<int>(field.size()), position);
  pattern_entry.set_position(position);
}
