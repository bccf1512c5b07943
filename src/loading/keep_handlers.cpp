#include <algorithm>

#include <glibmm/main.h>

#include "loading/thumbnail_keep.h"
#include "window/renamer_window.h"

void RenamerWindow::schedule_keep() {
  // Scrolls and drains come in bursts: one look at the rows after them.
  // Bound through mem_fun, the timeout goes with the window.
  if (!keep_due.connected())
    keep_due = Glib::signal_timeout().connect(sigc::mem_fun(*this, &RenamerWindow::on_keep_due), 150);
}

bool RenamerWindow::on_keep_due() {
  keep_thumbnails_near_view();
  return false;
}

void RenamerWindow::keep_thumbnails_near_view() {
  keep_due.disconnect();
  const int rows = static_cast<int>(list_store->children().size());
  const int box = thumbnails.pixel_box();
  const ItemRange shown = grid.visible_range();
  const std::size_t capacity = thumbnails_in_budget(box, thumbnail_memory_budget);
  const ItemRange keep = kept_rows(shown, rows, capacity);
  // Read back: what shows and a screen on either side. Rows further out
  // keep what they have, up to the budget, but are not asked for: a trash
  // or a drop that shifts the rows a little then reads nothing.
  const std::size_t screens = 3 * static_cast<std::size_t>(std::max(1, shown.last - shown.first));
  const ItemRange fetch = kept_rows(shown, rows, std::min(capacity, screens));
  GtkTreeModel* model = GTK_TREE_MODEL(list_store->gobj());
  std::vector<std::filesystem::path> wanted;
  grid.change_quietly([&] {
    GtkTreeIter iter;
    int i = 0;
    for (bool more = gtk_tree_model_get_iter_first(model, &iter); more;
         more = gtk_tree_model_iter_next(model, &iter), ++i) {
      GdkPixbuf* pixbuf = nullptr;
      gtk_tree_model_get(model, &iter, columns.col_thumbnail.index(), &pixbuf, -1);
      if (pixbuf) g_object_unref(pixbuf);
      // Most rows are as they should be: their paths are read only for the others.
      if (pixbuf ? i >= keep.first && i < keep.last : i < fetch.first || i >= fetch.last) continue;
      gchar* path = nullptr;
      gtk_tree_model_get(model, &iter, columns.col_path.index(), &path, -1);
      if (!path) continue;
      if (pixbuf) {
        // Let go here and in what a reload would take again.
        row_mirror->change_other_columns(
            [&] { gtk_list_store_set(list_store->gobj(), &iter, columns.col_thumbnail.index(), nullptr, -1); });
        if (auto known = loaded_files.find(path); known != loaded_files.end()) known->second.thumbnail.reset();
      } else if (!no_thumbnail.count(path)) {
        wanted.emplace_back(path);
      }
      g_free(path);
    }
  });
  // A load of the folder brings thumbnails itself and must not be stopped
  // for these; they are looked for once it is over.
  if (wanted.empty() || load_running()) return;
  row_locator.invalidate();
  fetching_thumbnails = true;
  loader.start(std::move(wanted), box, true, {}, {});
}
