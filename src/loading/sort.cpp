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

SortKey RenamerWindow::sort_key(GtkTreeIter* row, RowOrder order) const {
  SortKey key;
  GtkTreeModel* model = GTK_TREE_MODEL(list_store->gobj());
  // Only what the order compares: a collation key is a copy to make.
  if (order == RowOrder::Name) {
    gchar* name_key = nullptr;
    gtk_tree_model_get(model, row, columns.col_name_key.index(), &name_key, -1);
    key.name_key = name_key ? name_key : "";
    g_free(name_key);
  } else {
    gint64 date = 0;
    gtk_tree_model_get(model, row, columns.col_date_key.index(), &date, -1);
    key.date = date;
  }
  return key;
}

void RenamerWindow::on_sort_changed() {
  // The store is sorted here rather than by itself: its own sort compares
  // names by collating them anew at every comparison, and keeps doing so
  // for each row a load adds.
  const RowOrder order = row_order();
  if (order != RowOrder::Manual) {
    GtkTreeModel* model = GTK_TREE_MODEL(list_store->gobj());
    std::vector<SortKey> keys;
    keys.reserve(list_store->children().size());
    GtkTreeIter iter;
    for (bool more = gtk_tree_model_get_iter_first(model, &iter); more; more = gtk_tree_model_iter_next(model, &iter))
      keys.push_back(sort_key(&iter, order));
    std::vector<int> new_order = sorted_order(order, keys);
    bool moves = false;
    for (std::size_t i = 0; i < new_order.size() && !moves; ++i) moves = new_order[i] != static_cast<int>(i);
    if (moves) gtk_list_store_reorder(list_store->gobj(), new_order.data());
  }
  update_preview();
}

int RenamerWindow::position_for(const SortKey& key) {
  const RowOrder order = row_order();
  const std::size_t count = list_store->children().size();
  if (order == RowOrder::Manual) return -1;
  GtkTreeModel* model = GTK_TREE_MODEL(list_store->gobj());
  const std::size_t at = insert_position(order, key, count, [&](std::size_t i) {
    GtkTreeIter iter;
    gtk_tree_model_iter_nth_child(model, &iter, nullptr, static_cast<gint>(i));
    return sort_key(&iter, order);
  });
  return at >= count ? -1 : static_cast<int>(at);
}
