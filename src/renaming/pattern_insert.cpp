/*
 * Fills the Insert button's menu with the pattern fields and puts the chosen one into the pattern
 * entry, through insert_pattern_field.
 */
#include "names/i18n.h"
#include "window/renamer_window.h"

void RenamerWindow::build_insert_menu() {
  static const std::pair<const char*, const char*> fields[] = {
      {N_("Date"), "{date}"},          {N_("Time"), "{time}"},     {N_("Date and time"), "{date:%Y%m%d_%H%M%S}"},
      {N_("Sub-seconds"), "{subsec}"}, {N_("Camera"), "{camera}"}, {N_("Original name"), "{name}"},
      {N_("Folder name"), "{folder}"}, {N_("Number"), "###"}};
  for (const auto& [label, field] : fields) {
    auto* item = Gtk::manage(new Gtk::MenuItem(gettext(label)));
    const std::string text = field;
    // The handler outlives the loop, so it keeps its own copy of the text.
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
  // Read after the deletion, which may have moved the cursor.
  int position = pattern_entry.get_position();
  // The length is in bytes; position counts characters and is moved past the inserted text, so a
  // second field lands behind the first.
  pattern_entry.insert_text(field, static_cast<int>(field.size()), position);
  pattern_entry.set_position(position);
}
