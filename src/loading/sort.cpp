#include "window/renamer_window.h"

void RenamerWindow::on_grid_drag_begin() {
  // A sorted store takes no drop: the order becomes the manual one, with
  // every row where it is, and the row the user drags then moves.
  if (sort_combo.get_active_row_number() != 0) sort_combo.set_active(0);
}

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
