#include <algorithm>
#include <glibmm/main.h>
#include <sys/stat.h>

#include "thumbnails/thumbnail_cache.h"
#include "thumbnails/thumbnail_keep.h"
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

namespace {

constexpr int rows_per_sweep = 2000;

}  // namespace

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
  std::vector<std::filesystem::path> wanted;
  keep_rows(fetch.first, fetch.last, keep, fetch, &wanted);
  // Only rows outside keep have anything to let go.
  keep_sweep_next = 0;
  if (keep.last - keep.first < rows && !keep_sweep.connected())
    keep_sweep = Glib::signal_idle().connect(sigc::mem_fun(*this, &RenamerWindow::on_keep_sweep),
                                             Glib::PRIORITY_DEFAULT_IDLE);
  // A load of the folder brings thumbnails itself and must not be stopped
  // for these; they are looked for once it is over.
  if (wanted.empty() || load_running()) return;
  row_locator.invalidate();
  fetching_thumbnails = true;
  loader.start(std::move(wanted), box, true, {}, {});
}

bool RenamerWindow::on_keep_sweep() {
  // The rows may have moved since the last slice: the ranges are worked
  // out again, and a row missed now is met by the next sweep.
  const int rows = static_cast<int>(list_store->children().size());
  const ItemRange keep =
      kept_rows(grid.visible_range(), rows, thumbnails_in_budget(thumbnails.pixel_box(), thumbnail_memory_budget));
  int from = keep_sweep_next;
  if (from >= keep.first && from < keep.last) from = keep.last;
  int to = std::min(rows, from + rows_per_sweep);
  if (from < keep.first) to = std::min(to, keep.first);
  if (from < to) keep_rows(from, to, keep, {}, nullptr);
  keep_sweep_next = to;
  return to < rows;
}

void RenamerWindow::keep_rows(int from, int to, ItemRange keep, ItemRange fetch,
                              std::vector<std::filesystem::path>* wanted) {
  GtkTreeModel* model = GTK_TREE_MODEL(list_store->gobj());
  GtkTreeIter iter;
  if (from >= to || !gtk_tree_model_iter_nth_child(model, &iter, nullptr, from)) return;
  grid.change_quietly([&] {
    int i = from;
    for (bool more = true; more && i < to; more = gtk_tree_model_iter_next(model, &iter), ++i) {
      GdkPixbuf* pixbuf = nullptr;
      gtk_tree_model_get(model, &iter, columns.col_thumbnail.index(), &pixbuf, -1);
      if (pixbuf) g_object_unref(pixbuf);
      // Most rows are as they should be: their paths are read only for the others.
      if (pixbuf ? i >= keep.first && i < keep.last : !wanted || i < fetch.first || i >= fetch.last) continue;
      gchar* path = nullptr;
      gtk_tree_model_get(model, &iter, columns.col_path.index(), &path, -1);
      if (!path) continue;
      if (pixbuf) {
        // Let go here and in what a reload would take again.
        row_mirror->change_other_columns(
            [&] { gtk_list_store_set(list_store->gobj(), &iter, columns.col_thumbnail.index(), nullptr, -1); });
        if (auto known = loaded_files.find(path); known != loaded_files.end()) known->second.thumbnail.reset();
      } else if (!no_thumbnail.count(path)) {
        wanted->emplace_back(path);
      }
      g_free(path);
    }
  });
}

void RenamerWindow::move_thumbnails_after(const UndoStep& step, bool undone) {
  std::vector<std::pair<std::string, std::string>> renames;
  renames.reserve(step.actions.size());
  for (const RenameAction& a : step.actions)
    renames.emplace_back(undone ? a.new_path : a.old_path, undone ? a.old_path : a.new_path);
  if (renames.empty()) return;
  // Thousands of small files: off the main loop, one mover at a time.
  if (thumbnail_mover.joinable()) thumbnail_mover.join();
  thumbnail_mover = std::thread([renames = std::move(renames)] {
    std::vector<std::pair<std::string, std::string>> moved;
    moved.reserve(renames.size());
    // Only files that are now under their new name take their thumbnails along.
    for (const auto& [from, to] : renames) {
      struct stat st {};
      if (::lstat(to.c_str(), &st) == 0 && ::lstat(from.c_str(), &st) != 0) moved.emplace_back(from, to);
    }
    move_cached_thumbnails(moved);
  });
}

void RenamerWindow::on_size_changed() {
  if (current_folder.empty()) return;
  // Before the listing is in there is nothing to refresh: the load starts
  // over at the new size.
  if (scan_pending) {
    start_loading_folder(current_folder);
    return;
  }
  thumbnails.set_zoom(static_cast<int>(zoom_scale.get_value()));
  const int box = thumbnails.pixel_box();
  // Only thumbnails made at the new size may be taken again by a reload:
  // the refresh puts them back.
  for (auto& [path, item] : loaded_files) item.thumbnail.reset();
  // The rows near the screen are made anew at once; the others let go of
  // theirs, and get new ones when scrolled to.
  const ItemRange keep = kept_rows(grid.visible_range(), static_cast<int>(list_store->children().size()),
                                   thumbnails_in_budget(box, thumbnail_memory_budget));
  std::vector<std::filesystem::path> paths;
  grid.change_quietly([&] {
    int i = 0;
    for (const auto& row : list_store->children()) {
      if (i >= keep.first && i < keep.last)
        paths.emplace_back(row.get_value(columns.col_path));
      else if (row.get_value(columns.col_thumbnail))
        row_mirror->change_other_columns([&] { row.set_value(columns.col_thumbnail, Glib::RefPtr<Gdk::Pixbuf>()); });
      ++i;
    }
  });
  no_thumbnail.clear();
  row_locator.invalidate();
  // With no row made yet there is nothing to refresh, and no drain would
  // come to resume a stopped load.
  if (paths.empty() && !load_pending.empty()) {
    resume_pending_load();
    return;
  }
  run_loader(std::move(paths), box, true);
}
