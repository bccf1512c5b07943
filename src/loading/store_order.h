#pragma once

#include <vector>

#include <gtk/gtk.h>

// Puts the store's rows in a new order, new_order[new place] = old place,
// and tells the store's views as gtk_list_store_reorder does. An order
// that moves nothing sends nothing.
void reorder_store(GtkListStore* store, const std::vector<int>& new_order);

// Moves row from to just before row before (the end for the count of
// rows), as gtk_list_store_move_before does and with the same signal, but
// without its table of every row's place: 3-5 ms at 20,000 rows.
void move_row(GtkListStore* store, int from, int before);
