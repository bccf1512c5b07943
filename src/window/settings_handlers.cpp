/*
 * Carries the window's state between its widgets and the settings file, and opens a path handed to
 * the program. The naming widgets are read into a NamingChoice and set from one; current_settings
 * joins that choice with the sort, zoom, window size and folder, and save_settings writes the
 * result once the timer from remember_later fires. Opening a file loads its parent folder and
 * leaves the path in focus_when_loaded, which focus_given_file uses up after the rows are in.
 */
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "names/display_text.h"
#include "names/i18n.h"
#include "window/renamer_window.h"

// A combo box with no active row answers -1, which is kept as 0, the first choice.
NamingChoice RenamerWindow::naming_shown() const {
  NamingChoice n;
  n.naming_mode = std::max(0, mode_combo.get_active_row_number());
  n.pattern = pattern_entry.get_text().raw();
  n.find = find_entry.get_text().raw();
  n.replacement = replace_entry.get_text().raw();
  n.find_regex = regex_check.get_active();
  n.replace_all = replace_all_check.get_active();
  n.start_number = start_number_spin.get_value_as_int();
  n.number_per_day = number_per_day_check.get_active();
  n.companions = companions_check.get_active();
  n.extension_case = std::max(0, extension_combo.get_active_row_number());
  return n;
}

// GTK emits a change signal as each widget takes a new value, so a handler connected to one can
// run while the widgets below it still hold the old choice.
void RenamerWindow::show_naming(const NamingChoice& n) {
  mode_combo.set_active(n.naming_mode);
  pattern_entry.set_text(n.pattern);
  find_entry.set_text(n.find);
  replace_entry.set_text(n.replacement);
  regex_check.set_active(n.find_regex);
  replace_all_check.set_active(n.replace_all);
  start_number_spin.set_value(n.start_number);
  number_per_day_check.set_active(n.number_per_day);
  companions_check.set_active(n.companions);
  extension_combo.set_active(n.extension_case);
}

Remembered RenamerWindow::current_settings() const {
  // Starting from the last known settings keeps what no widget here supplies, such as the recent
  // patterns.
  Remembered r = remembered;
  r.naming = naming_shown();
  r.sort = std::max(0, sort_combo.get_active_row_number());
  r.zoom = static_cast<int>(zoom_scale.get_value());
  // A maximised window keeps the size it comes back to.
  r.maximized = is_maximized();
  // Before the window is realized it has no real size to read, so the remembered one stays.
  if (!r.maximized && get_realized()) {
    int width = 0, height = 0;
    get_size(width, height);
    if (width > 0 && height > 0) r.width = width, r.height = height;
  }
  if (!session.folder.empty()) r.last_folder = session.folder;
  return r;
}

void RenamerWindow::remember_later() {
  // A pending timer is left to run, not restarted: changes at 0 ms and 400 ms are both in the one
  // write at 500 ms, because the widgets are read when it fires.
  if (settings_path.empty() || save_pending.connected()) return;
  save_pending = Glib::signal_timeout().connect(
      [this] {
        save_settings();
        // False ends the timeout and so disconnects save_pending, which lets the next change start
        // a new one.
        return false;
      },
      500);
}

void RenamerWindow::save_settings() {
  if (settings_path.empty()) return;
  const Remembered now = current_settings();
  std::string error;
  if (!write_remembered(settings_path, now, error))
    std::fprintf(stderr, "%s\n",
                 fill(_("quillmark: the settings could not be kept in %1: %2."), {settings_path, error}).c_str());
  remembered = now;
}

void RenamerWindow::build_recent_patterns() {
  // The last patterns applied, offered as the pattern is typed.
  recent_columns.add(recent_pattern);
  recent_store = Gtk::ListStore::create(recent_columns);
  fill_recent_patterns();
  auto completion = Gtk::EntryCompletion::create();
  completion->set_model(recent_store);
  completion->set_text_column(recent_pattern);
  completion->set_minimum_key_length(0);
  completion->set_popup_single_match(true);
  // Any pattern holding what is typed, not only those that start with it.
  completion->set_match_func([this](const Glib::ustring& key, const Gtk::TreeModel::const_iterator& row) {
    const Glib::ustring pattern = (*row)[recent_pattern];
    // Case is ignored on both sides, so "trip" finds "Summer_Trip_#"; an empty entry matches every
    // pattern.
    return pattern.casefold().find(key.casefold()) != Glib::ustring::npos;
  });
  pattern_entry.set_completion(completion);
}

void RenamerWindow::fill_recent_patterns() {
  // Emptied first, so that filling again replaces the list and does not double it.
  recent_store->clear();
  for (const std::string& pattern : remembered.recent_patterns) (*recent_store->append())[recent_pattern] = pattern;
}

void RenamerWindow::apply_mode_visibility() {
  const bool sequential = mode_combo.get_active_row_number() == 0;
  mode_stack.set_visible_child(sequential ? "Pattern" : "Replace");
  number_box.set_visible(sequential);  // a replacement has no numbers
  find_box.set_visible(!sequential);
}

void RenamerWindow::open_given(const std::string& path) {
  if (runner.running()) {
    show_status(fill(_("\u201c%1\u201d was not opened: a batch is still running here."), {display_text(path)}));
    return;
  }
  std::error_code ec;
  // With an error code given, a missing or unreadable path does not throw: it fails both tests
  // below and ec supplies the reason shown.
  const auto status = std::filesystem::status(path, ec);
  if (std::filesystem::is_directory(status)) {
    session.rows_to_restore.clear();
    start_loading_folder(path);
    return;
  }
  if (std::filesystem::is_regular_file(status)) {
    session.rows_to_restore.clear();
    // Set before the load starts, so the path is already waiting when the rows arrive.
    focus_when_loaded = path;
    start_loading_folder(std::filesystem::path(path).parent_path().string());
    return;
  }
  folder_error = fill(_("Cannot open \u201c%1\u201d: %2."),
                      {display_text(path), ec ? ec.message() : _("it is neither a folder nor a file")});
  show_folder_status(folder_error);
}

void RenamerWindow::focus_given_file() {
  if (focus_when_loaded.empty()) return;
  const std::string path = std::move(focus_when_loaded);
  // A moved-from string may still hold text; clearing it makes the request good for one load, even
  // if no row has that path.
  focus_when_loaded.clear();
  const auto row = photos.find(path);
  if (!row) return;
  grid.grab_focus();
  grid.set_cursor(static_cast<int>(*row));
}
