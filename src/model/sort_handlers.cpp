#include "model/store_order.h"
#include "window/renamer_window.h"

void RenamerWindow::on_grid_drag_begin() {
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

const SortKey& RenamerWindow::sort_key(std::size_t row) const { return row_mirror->rows()[row].key; }

void RenamerWindow::on_sort_changed() {
  // The store is sorted here rather than by itself: its own sort compares
  // names by collating them anew at every comparison, and keeps doing so
  // for each row a load adds.
  const RowOrder order = row_order();
  if (order != RowOrder::Manual) {
    const std::size_t rows = row_mirror->rows().size();
    std::vector<const SortKey*> keys;
    std::vector<const GtkTreeIter*> iters;
    keys.reserve(rows);
    iters.reserve(rows);
    for (const RowMirror::Row& row : row_mirror->rows()) {
      keys.push_back(&row.key);
      iters.push_back(&row.iter);
    }
    const std::vector<int> new_order = sorted_order(order, keys);
    const bool apart = plan_reordered_preview(new_order);
    reorder_store(list_store->gobj(), new_order, iters);
    if (apart) {
      show_reordered_preview();
      return;
    }
  }
  update_preview();
}

int RenamerWindow::position_for(const SortKey& key) {
  const RowOrder order = row_order();
  const std::size_t count = row_mirror->rows().size();
  if (order == RowOrder::Manual) return -1;
  const std::size_t at = insert_position(order, key, count, [&](std::size_t i) -> const SortKey& { return sort_key(i); });
  return at >= count ? -1 : static_cast<int>(at);
}
