#pragma once

#include <vector>

#include <gtk/gtk.h>

// Puts the store's rows in a new order, new_order[new place] = old place,
// and tells the store's views as gtk_list_store_reorder does. An order
// that moves nothing sends nothing.
void reorder_store(GtkListStore* store, const std::vector<int>& new_order);
