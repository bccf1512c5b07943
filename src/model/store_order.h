#pragma once

#include <vector>

#include <gtk/gtk.h>

// Puts the store's rows in a new order, new_order[new place] = old place,
// and tells the store's views as gtk_list_store_reorder does. An order
// that moves nothing sends nothing.
void reorder_store(GtkListStore* store, const std::vector<int>& new_order);
// The same, given the rows' iterators in their present order, as a mirror
// of the store keeps them: the walk along the store to find its rows was a
// quarter of a reorder at 20,000 rows. Iterators that are plainly not the
// store's rows in order are not used.
void reorder_store(GtkListStore* store, const std::vector<int>& new_order, const std::vector<const GtkTreeIter*>& iters);

// Moves row from to just before row before (the end for the count of
// rows), as gtk_list_store_move_before does and with the same signal, but
// without its table of every row's place: 3-5 ms at 20,000 rows.
void move_row(GtkListStore* store, int from, int before);
