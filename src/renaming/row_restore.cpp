/*
 * Carries the row order across a reload of the folder. remember_rows notes each row's index under
 * the path its file has after the batch or undo; restore_row_order finds the rows by that path
 * and, in manual order, puts them back. rows_to_restore links the two and is emptied once used.
 */
#include <algorithm>
#include <numeric>

#include "loading/store_order.h"
#include "window/renamer_window.h"

void RenamerWindow::remember_rows(const UndoStep& step, bool undone) {
  std::unordered_map<std::string, std::string> moved;
  for (const RenameAction& a : step.actions) {
    if (undone)
      moved[a.new_path] = a.old_path;
    else
      moved[a.old_path] = a.new_path;
  }
  rows_to_restore.clear();
  flush_checks();
  int index = 0;
  for (const auto& row : list_store->children()) {
    std::string path = row.get_value(columns.col_path);
    if (auto it = moved.find(path); it != moved.end()) path = it->second;
    rows_to_restore[path] = {index++, row.get_value(columns.col_selected)};
  }
}

void RenamerWindow::restore_row_order() {
  if (rows_to_restore.empty()) return;
  if (row_order() == RowOrder::Manual) {
    // Rows the batch knew go back to their places; new ones follow them.
    std::vector<std::pair<long long, int>> keys;
    int position = 0;
    const long long after = static_cast<long long>(rows_to_restore.size());
    for (const auto& row : list_store->children()) {
      auto it = rows_to_restore.find(row.get_value(columns.col_path));
      // With 3 rows remembered, a new one at position 1 gets 3 + 1 = 4, behind the kept indexes 0
      // to 2.
      keys.emplace_back(it == rows_to_restore.end() ? after + position : it->second.first, position);
      ++position;
    }
    std::stable_sort(keys.begin(), keys.end());
    // new_order[new place] is the row's present position.
    std::vector<int> new_order;
    new_order.reserve(keys.size());
    for (const auto& key : keys) new_order.push_back(key.second);
    reorder_store(list_store->gobj(), new_order);
  }
  rows_to_restore.clear();
  update_preview();
}
