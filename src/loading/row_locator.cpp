/*
 * Finds a path's row through a map from path to row number, built on first use and rebuilt when a
 * lookup proves it out of date.
 */
#include "loading/row_locator.h"

void RowLocator::rebuild(const Glib::RefPtr<Gtk::ListStore>& store,
                         const Gtk::TreeModelColumn<std::string>& path_column) {
  positions.clear();
  int i = 0;
  for (const auto& row : store->children()) positions[row.get_value(path_column)] = i++;
  built = true;
}

Gtk::TreeIter RowLocator::find(const Glib::RefPtr<Gtk::ListStore>& store,
                               const Gtk::TreeModelColumn<std::string>& path_column,
                               const std::string& path) {
  if (!built) rebuild(store, path_column);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto it = positions.find(path);
    if (it == positions.end()) return {};
    Gtk::TreeIter row = store->get_iter(Gtk::TreePath(std::to_string(it->second)));
    // The map may predate a move of rows, so the row's own path decides; a mismatch rebuilds once,
    // then gives up.
    if (row && row->get_value(path_column) == path) return row;
    if (attempt == 0) rebuild(store, path_column);
  }
  return {};
}
