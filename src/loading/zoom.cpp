#include "loading/thumbnail_keep.h"
#include "window/renamer_window.h"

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
