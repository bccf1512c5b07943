#include "model/store_order.h"

namespace {

bool is_permutation_of_rows(const std::vector<int>& order) {
  std::vector<bool> seen(order.size());
  for (int i : order) {
    if (i < 0 || static_cast<std::size_t>(i) >= order.size() || seen[static_cast<std::size_t>(i)]) return false;
    seen[static_cast<std::size_t>(i)] = true;
  }
  return true;
}

// The store's sequence, when its iterators are its nodes as GTK lays a
// list store out and it does not sort itself; null otherwise.
GSequence* store_sequence(GtkListStore* store, int rows) {
  GtkTreeModel* model = GTK_TREE_MODEL(store);
  GtkTreeIter first;
  gint column = 0;
  GtkSortType sort_type = GTK_SORT_ASCENDING;
  if (!gtk_tree_model_get_iter_first(model, &first)) return nullptr;
  auto* begin = static_cast<GSequenceIter*>(first.user_data);
  GSequence* sequence = begin ? g_sequence_iter_get_sequence(begin) : nullptr;
  if (!sequence || g_sequence_get_begin_iter(sequence) != begin || g_sequence_get_length(sequence) != rows ||
      gtk_tree_sortable_get_sort_column_id(GTK_TREE_SORTABLE(store), &column, &sort_type))
    return nullptr;
  return sequence;
}

void send_reordered(GtkListStore* store, const std::vector<int>& new_order) {
  GtkTreePath* path = gtk_tree_path_new();
  gtk_tree_model_rows_reordered(GTK_TREE_MODEL(store), path, nullptr, const_cast<int*>(new_order.data()));
  gtk_tree_path_free(path);
}

// The sequence's nodes in order: those of iters where they are the store's
// rows from the first to the last, as far as can be told without a walk
// (the walk along the tree misses the cache at nearly every node).
std::vector<GSequenceIter*> nodes_of(GSequence* sequence, const std::vector<const GtkTreeIter*>& iters) {
  std::vector<GSequenceIter*> nodes;
  const auto rows = static_cast<std::size_t>(g_sequence_get_length(sequence));
  nodes.reserve(rows);
  bool given = iters.size() == rows && rows > 0 && iters.front()->user_data == g_sequence_get_begin_iter(sequence) &&
               g_sequence_iter_next(static_cast<GSequenceIter*>(iters.back()->user_data)) ==
                   g_sequence_get_end_iter(sequence);
  for (std::size_t i = 0; given && i < rows; ++i) {
    given = iters[i]->stamp == iters.front()->stamp && iters[i]->user_data;
    nodes.push_back(static_cast<GSequenceIter*>(iters[i]->user_data));
  }
  if (given) return nodes;
  nodes.clear();
  for (GSequenceIter* node = g_sequence_get_begin_iter(sequence); !g_sequence_iter_is_end(node);
       node = g_sequence_iter_next(node))
    nodes.push_back(node);
  return nodes;
}

}  // namespace

void move_row(GtkListStore* store, int from, int before) {
  GtkTreeModel* model = GTK_TREE_MODEL(store);
  const int rows = gtk_tree_model_iter_n_children(model, nullptr);
  if (from < 0 || from >= rows || before < 0 || before > rows || before == from || before == from + 1) return;
  GtkTreeIter source, target;
  gtk_tree_model_iter_nth_child(model, &source, nullptr, from);
  const bool to_end = before == rows;
  if (!to_end) gtk_tree_model_iter_nth_child(model, &target, nullptr, before);
  GSequence* sequence = store_sequence(store, rows);
  if (!sequence) {
    gtk_list_store_move_before(store, &source, to_end ? nullptr : &target);
    return;
  }
  g_sequence_move(static_cast<GSequenceIter*>(source.user_data),
                  to_end ? g_sequence_get_end_iter(sequence) : static_cast<GSequenceIter*>(target.user_data));
  // new_order[new place] = old place: the rows between shift by one.
  std::vector<int> new_order(static_cast<std::size_t>(rows));
  for (int i = 0; i < rows; ++i) new_order[static_cast<std::size_t>(i)] = i;
  const int landed = before > from ? before - 1 : before;
  if (landed > from)
    for (int i = from; i < landed; ++i) new_order[static_cast<std::size_t>(i)] = i + 1;
  else
    for (int i = from; i > landed; --i) new_order[static_cast<std::size_t>(i)] = i - 1;
  new_order[static_cast<std::size_t>(landed)] = from;
  send_reordered(store, new_order);
}

void reorder_store(GtkListStore* store, const std::vector<int>& new_order) {
  reorder_store(store, new_order, {});
}

void reorder_store(GtkListStore* store, const std::vector<int>& new_order, const std::vector<const GtkTreeIter*>& iters) {
  GtkTreeModel* model = GTK_TREE_MODEL(store);
  const int rows = gtk_tree_model_iter_n_children(model, nullptr);
  if (static_cast<int>(new_order.size()) != rows || !is_permutation_of_rows(new_order)) return;
  bool moves = false;
  for (int i = 0; i < rows && !moves; ++i) moves = new_order[static_cast<std::size_t>(i)] != i;
  if (!moves) return;
  // gtk_list_store_reorder re-sorts the store's sequence with a hash
  // look-up of both rows at every comparison: 25 ms for 20,000 rows. A
  // list store's iterators are its sequence's nodes (its own iterator check
  // says so), so the nodes are moved to their places instead, a quarter of
  // the cost. A store that is not laid out so, or sorts itself, is left to
  // GTK.
  GSequence* sequence = store_sequence(store, rows);
  if (!sequence) {
    gtk_list_store_reorder(store, const_cast<int*>(new_order.data()));
    return;
  }
  std::vector<GSequenceIter*> nodes = nodes_of(sequence, iters);
  // To the end in their new order. Rows that stay together (a photo
  // folder's names and dates mostly agree; a batch's rows come back where
  // they were) go as one range: one split and one join of the tree.
  GSequenceIter* end = g_sequence_get_end_iter(sequence);
  for (std::size_t i = 0; i < new_order.size();) {
    std::size_t last = i;
    while (last + 1 < new_order.size() && new_order[last + 1] == new_order[last] + 1) ++last;
    GSequenceIter* first_node = nodes[static_cast<std::size_t>(new_order[i])];
    if (last == i)
      g_sequence_move(first_node, end);
    else
      g_sequence_move_range(end, first_node, g_sequence_iter_next(nodes[static_cast<std::size_t>(new_order[last])]));
    i = last + 1;
  }
  send_reordered(store, new_order);
}
