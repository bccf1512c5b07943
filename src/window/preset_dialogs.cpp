/*
 * Runs the two modal dialogs for presets: one saves the naming shown in the window under a name,
 * the other lists the presets to rename, delete, export or import. Neither changes the list
 * itself: they collect names and file paths and hand them to the window's preset methods, which
 * change the presets and write them. The managing dialog shows a copy of the list that ties its
 * rows to presets by position, so it is filled again after a change.
 */
#include <algorithm>
#include <map>

#include "names/display_text.h"
#include "names/i18n.h"
#include "window/renamer_window.h"

namespace {

// An entry with a visible label that names it for a screen reader too.
Gtk::Entry& labelled_entry(Gtk::Grid& grid, int row, const char* label_text, const std::string& accessible) {
  auto* label = Gtk::manage(new Gtk::Label(label_text, true));
  auto* entry = Gtk::manage(new Gtk::Entry());
  label->set_mnemonic_widget(*entry);
  label->set_halign(Gtk::ALIGN_END);
  entry->get_accessible()->set_name(accessible);
  entry->set_hexpand(true);
  // Return in the entry gives the dialog's default response, so a dialog using this must set one,
  // as both here do.
  entry->set_activates_default(true);
  grid.attach(*label, 0, row);
  grid.attach(*entry, 1, row);
  return *entry;
}

// A name asked for in a small dialog; empty when cancelled.
std::string ask_name(Gtk::Window& parent, const std::string& title, const std::string& now) {
  Gtk::Dialog dialog(title, parent, true);
  Gtk::Grid grid;
  grid.set_row_spacing(6);
  grid.set_column_spacing(6);
  grid.set_border_width(10);
  Gtk::Entry& entry = labelled_entry(grid, 0, _("_Name:"), _("Preset name"));
  entry.set_text(now);
  dialog.get_content_area()->pack_start(grid);
  dialog.add_button(_("Cancel"), Gtk::RESPONSE_CANCEL);
  dialog.add_button(_("OK"), Gtk::RESPONSE_OK);
  dialog.set_default_response(Gtk::RESPONSE_OK);
  dialog.show_all();
  // OK with an emptied entry returns an empty string as well, so callers treat it like a cancel.
  if (dialog.run() != Gtk::RESPONSE_OK) return {};
  return entry.get_text().raw();
}

}  // namespace

void RenamerWindow::on_save_preset_clicked() {
  Gtk::Dialog dialog(_("Save Preset"), *this, true);
  Gtk::Grid grid;
  grid.set_row_spacing(6);
  grid.set_column_spacing(6);
  grid.set_border_width(10);
  Gtk::Entry& name = labelled_entry(grid, 0, _("_Name:"), _("Preset name"));
  Gtk::Entry& camera = labelled_entry(grid, 1, _("Offer it for the _camera:"), _("Camera model"));
  Gtk::Entry& prefix = labelled_entry(grid, 2, _("or for names starting _with:"), _("Name prefix"));
  // The folder's most common camera, as a hint to take or clear.
  std::map<std::string, int> cameras;
  for (const Photo& photo : photos)
    if (!photo.camera.empty()) ++cameras[photo.camera];
  // The map is in name order and max_element keeps the first of equals: with A at 3 photos and B
  // at 3, A is the hint. If no photo names a camera the map is empty and there is nothing to
  // dereference.
  const auto most = std::max_element(cameras.begin(), cameras.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
  // A placeholder is not the entry's text: while nothing is typed, get_text() is empty and the
  // preset is saved with no camera.
  if (most != cameras.end()) camera.set_placeholder_text(most->first);
  prefix.set_placeholder_text("DSC_");
  dialog.get_content_area()->pack_start(grid);
  dialog.add_button(_("Cancel"), Gtk::RESPONSE_CANCEL);
  dialog.add_button(_("Save"), Gtk::RESPONSE_OK);
  dialog.set_default_response(Gtk::RESPONSE_OK);
  dialog.show_all();
  // run() returns without closing the dialog, so after an empty name the next turn shows the same
  // entries with what was typed in them.
  for (;;) {
    if (dialog.run() != Gtk::RESPONSE_OK) return;
    if (!name.get_text().empty()) break;
    name.grab_focus();  // a preset needs a name to be found by
  }
  save_preset(name.get_text().raw(), camera.get_text().raw(), prefix.get_text().raw());
}

void RenamerWindow::on_manage_presets_clicked() {
  Gtk::Dialog dialog(_("Presets"), *this, true);
  dialog.set_default_size(480, 320);
  Gtk::TreeModelColumnRecord columns;
  Gtk::TreeModelColumn<Glib::ustring> name_column, offered_column;
  Gtk::TreeModelColumn<int> index_column;
  // The record must hold its columns before the store is created from it, since the store takes
  // its column types from there. The index column gets no view column: it is there for chosen()
  // alone.
  columns.add(name_column);
  columns.add(offered_column);
  columns.add(index_column);
  auto store = Gtk::ListStore::create(columns);
  Gtk::TreeView view(store);
  view.append_column(_("Preset"), name_column);
  view.append_column(_("Offered for"), offered_column);
  view.get_accessible()->set_name(_("Presets"));
  // The index is a position in presets and goes stale when the list changes: with three presets,
  // deleting number 1 makes the former 2 the new 1, and an old row would then act on the wrong
  // preset or on none.
  const auto fill_store = [&] {
    store->clear();
    for (std::size_t i = 0; i < presets.size(); ++i) {
      auto row = *store->append();
      row[name_column] = display_text(presets[i].name);
      // The camera goes before the prefix: a preset with both shows the camera alone, one with
      // neither an empty cell.
      row[offered_column] = display_text(presets[i].camera.empty() ? presets[i].prefix : presets[i].camera);
      row[index_column] = static_cast<int>(i);
    }
  };
  fill_store();
  Gtk::ScrolledWindow scroller;
  scroller.add(view);
  scroller.set_vexpand(true);
  Gtk::Label message;
  message.set_line_wrap(true);
  message.set_xalign(0);
  Gtk::ButtonBox buttons(Gtk::ORIENTATION_HORIZONTAL);
  buttons.set_layout(Gtk::BUTTONBOX_START);
  buttons.set_spacing(6);
  Gtk::Button rename(_("_Rename\u2026"), true), remove(_("_Delete"), true), export_button(_("_Export\u2026"), true),
      import_button(_("_Import\u2026"), true);
  for (Gtk::Button* b : {&rename, &remove, &export_button, &import_button}) buttons.pack_start(*b);
  Gtk::Box box(Gtk::ORIENTATION_VERTICAL, 6);
  box.set_border_width(10);
  box.pack_start(scroller, Gtk::PACK_EXPAND_WIDGET);
  box.pack_start(buttons, Gtk::PACK_SHRINK);
  box.pack_start(message, Gtk::PACK_SHRINK);
  dialog.get_content_area()->pack_start(box);
  dialog.add_button(_("Close"), Gtk::RESPONSE_CLOSE);

  // Position of the selected row's preset, or -1 with no selection; the handlers must test for
  // that before they index presets.
  const auto chosen = [&]() -> int {
    auto row = view.get_selection()->get_selected();
    return row ? (*row)[index_column] : -1;
  };
  rename.signal_clicked().connect([&] {
    const int i = chosen();
    if (i < 0) return;
    const std::string name = ask_name(dialog, _("Rename Preset"), presets[i].name);
    if (name.empty()) return;
    rename_preset(static_cast<std::size_t>(i), name);
    // The whole list, not one row: renaming to a name in use drops the other preset and may shift
    // the positions.
    fill_store();
  });
  remove.signal_clicked().connect([&] {
    const int i = chosen();
    if (i < 0) return;
    delete_preset(static_cast<std::size_t>(i));
    fill_store();
  });
  export_button.signal_clicked().connect([&] {
    const int i = chosen();
    if (i < 0) return;
    Gtk::FileChooserDialog chooser(dialog, _("Export Preset"), Gtk::FILE_CHOOSER_ACTION_SAVE);
    // The question about replacing a file is asked by the chooser; export_preset writes without
    // asking.
    chooser.set_do_overwrite_confirmation(true);
    chooser.set_current_name(presets[i].name + ".quillmark-preset");
    chooser.add_button(_("Cancel"), Gtk::RESPONSE_CANCEL);
    chooser.add_button(_("Save"), Gtk::RESPONSE_OK);
    if (chooser.run() != Gtk::RESPONSE_OK) return;
    std::string text;
    // The result is not needed here, as the text tells of a written file and of a failed write
    // alike.
    export_preset(presets[i].name, chooser.get_filename(), text);
    message.set_text(text);
  });
  import_button.signal_clicked().connect([&] {
    Gtk::FileChooserDialog chooser(dialog, _("Import Preset"), Gtk::FILE_CHOOSER_ACTION_OPEN);
    chooser.add_button(_("Cancel"), Gtk::RESPONSE_CANCEL);
    chooser.add_button(_("Open"), Gtk::RESPONSE_OK);
    if (chooser.run() != Gtk::RESPONSE_OK) return;
    std::string text;
    import_preset(chooser.get_filename(), text);
    message.set_text(text);
    // Also after a failed import, where it lists the same presets again.
    fill_store();
  });
  dialog.show_all();
  // The handlers hold references to this method's locals, which is sound because run() returns
  // only when the dialog is done. Its response is not looked at: each change was made at the
  // click, and closing takes none back.
  dialog.run();
}
