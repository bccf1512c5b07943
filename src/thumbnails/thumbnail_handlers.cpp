#include <algorithm>
#include <glibmm/main.h>

#include "thumbnails/thumbnail_keep.h"
#include "window/renamer_window.h"

void RenamerWindow::move_thumbnails_after(const UndoStep& step, bool undone) {
  std::vector<std::pair<std::string, std::string>> renames;
  renames.reserve(step.actions.size());
  for (const RenameAction& a : step.actions)
    renames.emplace_back(undone ? a.new_path : a.old_path, undone ? a.old_path : a.new_path);
  thumbnail_mover.move(std::move(renames));
}

void RenamerWindow::on_size_changed() {
  remember_later();
  if (session.folder.empty()) return;
  // Before the listing is in there is nothing to refresh: the load starts
  // over at the new size.
  if (session.scan_pending) {
    start_loading_folder(session.folder);
    return;
  }
  thumbnails.set_zoom(static_cast<int>(zoom_scale.get_value()));
  const int box = thumbnails.pixel_box();
  // The rows near the screen are made anew at once; the others let go of
  // theirs a slice at a time while the window is idle (each row looked at
  // once was 100,000 cache misses), and get new ones when scrolled to. A
  // reload takes only those made at the new size.
  const int rows = static_cast<int>(photos.size());
  const ItemRange keep = kept_rows(grid.visible_range(), rows, thumbnails_in_budget(box, thumbnail_memory_budget));
  std::vector<std::filesystem::path> paths;
  for (int i = std::max(0, keep.first); i < std::min(keep.last, rows); ++i)
    paths.emplace_back(photos[static_cast<std::size_t>(i)].path);
  if (keep.last - keep.first < rows) keeper.sweep_all();
  keeper.forget_failures();
  // With no row made yet there is nothing to refresh, and no drain would
  // come to resume a stopped load.
  if (paths.empty() && !session.pending.empty()) {
    resume_pending_load();
    return;
  }
  run_loader(std::move(paths), box, true);
}
