#include "window/renamer_window.h"

void RenamerWindow::on_grid_drag_begin() {
  if (runner.running()) return;  // the drop is refused: the order stays the batch's
  // A sorted store takes no drop: the order becomes the manual one, with
  // every row where it is, and the row the user drags then moves.
  if (sort_combo.get_active_row_number() != 0) sort_combo.set_active(0);
}

RowOrder RenamerWindow::row_order() const {
  switch (sort_combo.get_active_row_number()) {
    case 1: return RowOrder::Name;
    case 2: return RowOrder::Oldest;
    case 3: return RowOrder::Newest;
    default: return RowOrder::Manual;
  }
}

void RenamerWindow::on_photo_dropped(int from, int before) {
  if (runner.running()) return;  // the batch numbers the order it was given
  if (row_order() != RowOrder::Manual) return;  // a sorted order keeps its rows where it puts them
  photos.move(static_cast<std::size_t>(from), static_cast<std::size_t>(before));
  update_preview();
}

void RenamerWindow::on_sort_changed() {
  retire_report();
  remember_later();
  pacer.preview_replaced();
  preview.sort(row_order());
}
