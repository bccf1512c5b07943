/*
 * Answers a path look-up from a remembered map, but checks the remembered row's own path before
 * giving it out. A mismatch leads to one rebuild and a second try. A path the map lacks is
 * reported absent without a rescan, so a row added since the last rebuild needs invalidate()
 * first.
 */
#include "model/row_locator.h"

void RowLocator::rebuild(const Glib::RefPtr<Gtk::ListStore>& store,
                         const Gtk::TreeModelColumn<std::string>& path_column) {
  positions.clear();
  // Through GTK's own calls: at thousands of rows the C++ wrappers' copies
  // cost more than the paths.
  GtkTreeModel* model = GTK_TREE_MODEL(store->gobj());
  positions.reserve(static_cast<std::size_t>(gtk_tree_model_iter_n_children(model, nullptr)));
  GtkTreeIter iter;
  int i = 0;
  for (bool more = gtk_tree_model_get_iter_first(model, &iter); more; more = gtk_tree_model_iter_next(model, &iter)) {
    gchar* path = nullptr;
    gtk_tree_model_get(model, &iter, path_column.index(), &path, -1);
    // Of rows with the same path, the last one wins.
    positions.insert_or_assign(path ? path : "", i++);
    g_free(path);
  }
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
    // If the map says row 5 and a row above it went, row 5 holds another path; the rebuild learns
    // row 4 and the second attempt returns it.
    if (row && row->get_value(path_column) == path) return row;
    if (attempt == 0) rebuild(store, path_column);
  }
  return {};
}
