/*
 * Stores handed to add() are emptied from their last row in idle slices and dropped once no row is
 * left; the idle handler stays connected only while stores remain.
 */
#include "model/store_release.h"

#include <glibmm/main.h>

StoreRelease::~StoreRelease() { idle.disconnect(); }

void StoreRelease::add(Glib::RefPtr<Gtk::ListStore> store) {
  if (!store) return;
  stores.push_back(std::move(store));
  if (!idle.connected())
    idle = Glib::signal_idle().connect(sigc::mem_fun(*this, &StoreRelease::on_idle), Glib::PRIORITY_DEFAULT_IDLE);
}

bool StoreRelease::on_idle() {
  // The budget spans stores: if one ends after 300 rows, the next gives up to 700.
  int left = rows_per_slice;
  while (!stores.empty() && left > 0) {
    GtkListStore* store = stores.back()->gobj();
    GtkTreeModel* model = GTK_TREE_MODEL(store);
    int rows = gtk_tree_model_iter_n_children(model, nullptr);
    // From the end: a row removed there moves no other.
    GtkTreeIter iter;
    for (; rows > 0 && left > 0; --rows, --left) {
      if (!gtk_tree_model_iter_nth_child(model, &iter, nullptr, rows - 1)) break;
      gtk_list_store_remove(store, &iter);
    }
    if (rows == 0) stores.pop_back();
  }
  return !stores.empty();
}
