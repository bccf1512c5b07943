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
  const int rows = static_cast<int>(photos.size());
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
  fetching_thumbnails = true;
  loader.start(std::move(wanted), box, true, {}, {});
}

bool RenamerWindow::on_keep_sweep() {
  // The rows may have moved since the last slice: the ranges are worked
  // out again, and a row missed now is met by the next sweep.
  const int rows = static_cast<int>(photos.size());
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
  to = std::min(to, static_cast<int>(photos.size()));
  for (int i = std::max(0, from); i < to; ++i) {
    const Photo& photo = photos[static_cast<std::size_t>(i)];
    if (photo.thumbnail) {
      if (i < keep.first || i >= keep.last) photos.set_thumbnail(static_cast<std::size_t>(i), {});
    } else if (wanted && i >= fetch.first && i < fetch.last && !no_thumbnail.count(photo.path)) {
      wanted->emplace_back(photo.path);
    }
  }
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
  // The rows near the screen are made anew at once; the others let go of
  // theirs, and get new ones when scrolled to. A reload takes only those
  // made at the new size.
  const ItemRange keep =
      kept_rows(grid.visible_range(), static_cast<int>(photos.size()), thumbnails_in_budget(box, thumbnail_memory_budget));
  std::vector<std::filesystem::path> paths;
  for (std::size_t i = 0; i < photos.size(); ++i) {
    if (static_cast<int>(i) >= keep.first && static_cast<int>(i) < keep.last)
      paths.emplace_back(photos[i].path);
    else if (photos[i].thumbnail)
      photos.set_thumbnail(i, {});
  }
  no_thumbnail.clear();
  // With no row made yet there is nothing to refresh, and no drain would
  // come to resume a stopped load.
  if (paths.empty() && !load_pending.empty()) {
    resume_pending_load();
    return;
  }
  run_loader(std::move(paths), box, true);
}
