/*
 * Holds the window's presets in memory and keeps them in step with the menu and with presets.ini
 * beside the settings file. Saving, importing, renaming and deleting change the list first and
 * then call keep_presets, which rebuilds the menu and writes the file. A preset's name is its key:
 * menu items and the offer bar remember the name and look the preset up when used, because
 * pointers into the list do not outlast a change to it. build_presets has to run first, as it
 * reads the list and connects the bar.
 */
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "names/display_text.h"
#include "names/i18n.h"
#include "window/renamer_window.h"

void RenamerWindow::build_presets() {
  // Without a settings path nothing is read and no file is named here; keep_presets takes an empty
  // path as nothing to write, so presets then last as long as the window.
  if (!settings_path.empty()) {
    presets_path = (std::filesystem::path(settings_path).parent_path() / "presets.ini").string();
    std::string note;
    presets = read_presets(presets_path, note);
    if (!note.empty()) std::fprintf(stderr, "%s\n", note.c_str());
  }
  presets_button.set_label(_("Presets"));
  presets_button.set_tooltip_text(_("Keep the naming as a preset, apply one, or share one as a file"));
  presets_button.set_popup(presets_menu);
  rebuild_presets_menu();

  preset_bar.set_message_type(Gtk::MESSAGE_QUESTION);
  preset_bar.set_show_close_button(true);
  dynamic_cast<Gtk::Container*>(preset_bar.get_content_area())->add(preset_bar_label);
  preset_bar.add_button(_("Apply"), Gtk::RESPONSE_ACCEPT);
  preset_bar.signal_response().connect([this](int response) {
    preset_bar.hide();
    if (response != Gtk::RESPONSE_ACCEPT) return;
    // Looked up at the answer, not at the offer: a preset deleted or renamed while the bar was
    // open is not found, and nothing is applied.
    if (const Preset* p = preset_named(preset_bar_offers)) apply_preset(*p);
  });
}

// Matches the exact name, null when there is none. The pointer goes into the vector, so a
// push_back or erase may leave it dangling: use it before the list changes.
Preset* RenamerWindow::preset_named(const std::string& name) {
  const auto it = std::find_if(presets.begin(), presets.end(), [&](const Preset& p) { return p.name == name; });
  return it == presets.end() ? nullptr : &*it;
}

void RenamerWindow::rebuild_presets_menu() {
  for (Gtk::Widget* child : presets_menu.get_children()) {
    presets_menu.remove(*child);
    // The items are made with plain new, not Gtk::manage, so taking them out of the menu does not
    // free them.
    delete child;
  }
  auto* save = new Gtk::MenuItem(_("Save Preset\u2026"));
  save->signal_activate().connect(sigc::mem_fun(*this, &RenamerWindow::on_save_preset_clicked));
  presets_menu.append(*save);
  if (!presets.empty()) presets_menu.append(*new Gtk::SeparatorMenuItem());
  for (const Preset& preset : presets) {
    auto* item = new Gtk::MenuItem(display_text(preset.name));
    // The handler needs a copy of its own: the loop's reference would not survive a later change
    // to the list.
    const std::string name = preset.name;
    item->signal_activate().connect([this, name] {
      if (const Preset* p = preset_named(name)) apply_preset(*p);
    });
    presets_menu.append(*item);
  }
  presets_menu.append(*new Gtk::SeparatorMenuItem());
  auto* manage = new Gtk::MenuItem(_("Manage Presets\u2026"));
  manage->signal_activate().connect(sigc::mem_fun(*this, &RenamerWindow::on_manage_presets_clicked));
  presets_menu.append(*manage);
  presets_menu.show_all();
}

// The menu comes first, so it shows the list in memory even when writing fails. No path counts as
// success.
bool RenamerWindow::keep_presets(std::string& error) {
  rebuild_presets_menu();
  return presets_path.empty() || write_presets(presets_path, presets, error);
}

void RenamerWindow::save_preset(const std::string& name, const std::string& camera, const std::string& prefix) {
  start_number_spin.update();  // a number typed and not yet entered counts
  Preset p{name, naming_shown(), camera, prefix};
  // A preset of the same name is replaced where it stands and keeps its place in the menu; a new
  // one goes to the end.
  if (Preset* same = preset_named(name))
    *same = std::move(p);
  else
    presets.push_back(std::move(p));
  std::string error;
  // The condition runs before either text is built, so error is filled by the time the second one
  // reads it.
  show_status(keep_presets(error) ? fill(_("Preset \u201c%1\u201d saved."), {display_text(name)})
                                  : fill(_("Preset \u201c%1\u201d is kept until the window closes only: %2."),
                                         {display_text(name), error}));
}

// The reference usually points into presets and is read again for the status, so what is called in
// between must not change the list.
void RenamerWindow::apply_preset(const Preset& preset) {
  if (runner.running()) return;
  // Each widget's own handler follows; the last one leaves the preview
  // of the whole preset.
  show_naming(preset.naming);
  on_naming_changed();
  show_status(fill(_("Preset \u201c%1\u201d applied."), {display_text(preset.name)}));
}

bool RenamerWindow::export_preset(const std::string& name, const std::string& file, std::string& message) {
  const Preset* preset = preset_named(name);
  // An unknown name leaves message as the caller gave it.
  if (!preset) return false;
  GError* error = nullptr;
  const std::string text = preset_file_text(*preset);
  if (!g_file_set_contents(file.c_str(), text.data(), static_cast<gssize>(text.size()), &error)) {
    message = fill(_("The preset could not be written to \u201c%1\u201d: %2."),
                   {display_text(file), error ? error->message : "?"});
    if (error) g_error_free(error);
    return false;
  }
  message = fill(_("Preset \u201c%1\u201d written to \u201c%2\u201d."), {display_text(name), display_text(file)});
  return true;
}

bool RenamerWindow::import_preset(const std::string& file, std::string& message) {
  gchar* data = nullptr;
  gsize size = 0;
  GError* error = nullptr;
  // A preset is a few hundred bytes: anything far larger is not one.
  std::error_code ec;
  // On failure file_size returns the largest value of its type, so without !ec a missing file
  // would be called too large. With it, the read below fails and gives the reason. 65536 bytes
  // still pass, 65537 do not.
  if (std::filesystem::file_size(file, ec) > 64 * 1024 && !ec) {
    message = fill(_("\u201c%1\u201d is not a preset: it is far too large."), {display_text(file)});
    return false;
  }
  if (!g_file_get_contents(file.c_str(), &data, &size, &error)) {
    message = fill(_("\u201c%1\u201d cannot be read: %2."), {display_text(file), error ? error->message : "?"});
    if (error) g_error_free(error);
    return false;
  }
  // Built from pointer and size, so a zero byte does not cut the text short before it is parsed.
  const std::string text(data, size);
  g_free(data);
  std::string why;
  std::optional<Preset> p = preset_from_file_text(text, why);
  if (!p) {
    message = fill(_("\u201c%1\u201d was not imported. %2"), {display_text(file), why});
    return false;
  }
  // Copied before the move below empties the preset, as the closing message needs it.
  const std::string name = p->name;
  if (Preset* same = preset_named(name))
    *same = std::move(*p);
  else
    presets.push_back(std::move(*p));
  std::string kept_error;
  keep_presets(kept_error);
  message = fill(_("Preset \u201c%1\u201d imported."), {display_text(name)});
  return true;
}

void RenamerWindow::offer_preset() {
  // An offer for the rows before must not stay when no preset fits these.
  preset_bar.hide();
  std::vector<ShotBy> shot;
  shot.reserve(photos.size());
  // Pointers to the photos' own strings, not copies: the list must be used before the rows change.
  for (const Photo& photo : photos) shot.push_back({&photo.camera, &photo.filename});
  const Preset* offered = preset_offered(presets, shot);
  if (!offered) return;
  preset_bar_offers = offered->name;
  preset_bar_label.set_text(fill(_("Apply preset \u201c%1\u201d?"), {display_text(offered->name)}));
  preset_bar.show_all();
}

void RenamerWindow::rename_preset(std::size_t index, const std::string& name) {
  if (index >= presets.size() || name.empty() || name == presets[index].name) return;
  presets[index].name = name;
  // The renamed preset wins over another of that name. With A, B, C, renaming C to A gives A, B,
  // A, and dropping the first leaves B, A: the caller's index 2 is no longer valid. One erase is
  // enough while names are distinct, which saving, importing and renaming preserve.
  for (std::size_t j = 0; j < presets.size(); ++j)
    if (j != index && presets[j].name == name) {
      presets.erase(presets.begin() + static_cast<std::ptrdiff_t>(j));
      break;
    }
  std::string error;
  if (!keep_presets(error)) show_status(fill(_("The presets could not be kept: %1."), {error}));
}

void RenamerWindow::delete_preset(std::size_t index) {
  if (index >= presets.size()) return;
  // Later presets move down by one, so positions held elsewhere must be read again.
  presets.erase(presets.begin() + static_cast<std::ptrdiff_t>(index));
  std::string error;
  if (!keep_presets(error)) show_status(fill(_("The presets could not be kept: %1."), {error}));
}
