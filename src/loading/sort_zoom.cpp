#include "window/renamer_window.h"

void RenamerWindow::on_sort_changed() {
  const int row = sort_combo.get_active_row_number();
  if (row == 1) {
    list_store->set_sort_column(columns.col_filename, Gtk::SORT_ASCENDING);
  } else if (row >= 2) {
    list_store->set_sort_column(columns.col_date_key,
                                row == 2 ? Gtk::SORT_ASCENDING : Gtk::SORT_DESCENDING);
  } else {
    list_store->set_sort_column(GTK_TREE_SORTABLE_UNSORTED_SORT_COLUMN_ID, Gtk::SORT_ASCENDING);
  }
  update_preview();
}

void RenamerWindow::on_size_changed() {
  if (current_folder.empty()) return;
  // Before the listing is in there is nothing to refresh: the load starts
  // over at the new size.
  if (scan_pending) {
    start_loading_folder(current_folder);
    return;
  }
  const int size = static_cast<int>(zoom_scale.get_value());
  icon_view.set_item_width(size);
  thumbnails.fit(size);
  std::vector<std::filesystem::path> paths;
  paths.reserve(list_store->children().size());
  for (const auto& row : list_store->children()) paths.emplace_back(row.get_value(columns.col_path));
  row_locator.invalidate();
  // With no row made yet there is nothing to refresh, and no drain would
  // come to resume a stopped load.
  if (paths.empty() && !load_pending.empty()) {
    resume_pending_load();
    return;
  }
  run_loader(std::move(paths), size, true);
}
