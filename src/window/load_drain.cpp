#include <algorithm>

#include "loading/heap_trim.h"
#include "loading/info_line.h"
#include "names/file_identity.h"
#include "renaming/pattern_fields.h"
#include "thumbnails/thumbnail_keep.h"
#include "names/i18n.h"
#include "window/renamer_window.h"

void RenamerWindow::on_worker_notification() { pacer.drain_now(FramePacer::drain_time); }

FramePacer::Drained RenamerWindow::drain(std::chrono::microseconds room) {
  const auto start = std::chrono::steady_clock::now();
  std::size_t taken = 0;
  std::vector<Photo> made;
  for (;;) {
    std::deque<LoadedItem> items =
        loader.take(std::min(FramePacer::items_per_slice, FramePacer::items_per_drain - taken));
    for (LoadedItem& item : items) {
      if (item.scan) {
        apply_scan(item.scan);
        continue;
      }
      apply_loaded_item(item, made);
      if (!keeper.fetching()) ++session.items_done;
    }
    taken += items.size();
    const bool none = items.empty();
    loader.dispose(std::move(items));
    if (none || taken >= FramePacer::items_per_drain || std::chrono::steady_clock::now() - start >= room) break;
  }
  FramePacer::Drained drained;
  drained.took = taken > 0;
  // In one go: each old row moves once, however many come.
  drained.reached_screen = add_photos(std::move(made));
  if (drained.took) {
    finish_progress();
    keeper.schedule();
  }
  drained.loading = load_running();
  drained.more = !loader.queue_empty();
  return drained;
}

void RenamerWindow::on_drained_preview() {
  // Planned apart while a load adds rows; the labels a finished load
  // leaves are there with its last rows.
  if (load_running())
    preview.plan_apart();
  else
    update_preview();
}

void RenamerWindow::apply_loaded_item(LoadedItem& item, std::vector<Photo>& made) {
  if (!item.is_refresh) session.pending.erase(item.file_path);
  if (item.is_refresh) keeper.came_back(item.file_path, !item.given_up && item.thumbnail);
  if (item.given_up) {
    // Listed but not shown (broken, or a RAW without a preview to show):
    // the count of files left out says so.
    if (!item.is_refresh) {
      ++session.other_files;
      // Its RAW and sidecars are shown with no photo either.
      if (const auto c = session.companions.find(item.filename); c != session.companions.end()) {
        const int own = static_cast<int>(c->second.files.own.size());
        session.companion_files -= own;
        session.other_files += own;
      }
    }
    return;
  }
  if (item.is_refresh) {
    if (const auto row = photos.find(item.file_path)) photos.set_thumbnail(*row, item.thumbnail, item.box);
    return;
  }
  // The item is the drain's to give up: its texts move into the row.
  Photo photo;
  const auto kept = session.rows_to_restore.find(item.file_path);
  photo.selected = kept == session.rows_to_restore.end() || kept->second.second;
  photo.info = info_line(item.date_text, item.width, item.height, item.file_size, item.raw_preview, item.video_seconds);
  if (item.no_preview) {
    photo.info += std::string(" | ") + _("no preview");
    session.without_preview.push_back(item.filename);
  }
  if (session.scan)
    if (const auto note = session.scan->unpaired_notes.find(item.filename); note != session.scan->unpaired_notes.end())
      photo.info += note->second;
  if (const auto c = session.companions.find(item.filename); c != session.companions.end())
    photo.companions_note = c->second.note;
  photo.key.name_key = item.name_key.empty() ? name_sort_key(item.filename) : std::move(item.name_key);
  photo.shot = item.date_key;
  photo.camera_index = clocks.camera_of(item.make, item.camera, item.serial, item.zone);
  photo.key.date = photo.shot + clocks.offset_ms(photo.camera_index);
  photo.key.camera = photo.camera_index;
  photo.filename = std::move(item.filename);
  photo.path = std::move(item.file_path);
  photo.subsec = std::move(item.subsec);
  photo.camera = std::move(item.camera);
  photo.make = std::move(item.make);
  photo.serial = std::move(item.serial);
  photo.shot_settings = std::move(item.shot_settings);
  if (const auto c = session.camera_names.find(photo.filename); c != session.camera_names.end()) {
    // Only while it is the file the batch renamed, as Undo knows it.
    if (still_the_file(c->second.id, item.key, session.camera_names_by_inode)) photo.camera_name = c->second.original;
  }
  set_frame_number(photo.key,
                   std::string(camera_number_view(photo.camera_name.empty() ? photo.filename : photo.camera_name)));
  photo.thumbnail = std::move(item.thumbnail);
  photo.thumbnail_box = item.box;
  photo.date_text = std::move(item.date_text);
  photo.width = item.width;
  photo.height = item.height;
  photo.file_size = item.file_size;
  photo.raw_preview = item.raw_preview;
  photo.video_seconds = item.video_seconds;
  photo.no_preview = item.no_preview;
  photo.identity = item.key;
  made.push_back(std::move(photo));
}

bool RenamerWindow::add_photos(std::vector<Photo> made) {
  if (made.empty()) return false;
  const RowOrder order = row_order();
  const std::size_t before = photos.size();
  if (order != RowOrder::Manual)
    std::stable_sort(made.begin(), made.end(),
                     [order](const Photo& a, const Photo& b) { return sorts_before(order, a.key, b.key); });
  std::vector<std::pair<std::size_t, Photo>> placed;
  placed.reserve(made.size());
  for (Photo& photo : made) {
    const std::size_t at =
        order == RowOrder::Manual
            ? before
            : insert_position(order, photo.key, before, [&](std::size_t i) -> const SortKey& { return photos[i].key; });
    placed.emplace_back(at, std::move(photo));
  }
  // In key order, each lands at its place among the old rows plus the new
  // ones before it. One that lands far from the screen lets its thumbnail
  // go at once, as the keeper would after the drain: a fast load must not
  // hold a folder's worth of large thumbnails until then.
  const int rows = static_cast<int>(before + placed.size());
  // What the screen will show once they are in.
  const ItemRange shown = visible_items(grid.geometry(), grid.scroll_top(), grid.get_allocated_height(), rows);
  const std::size_t capacity = thumbnails_in_budget(thumbnails.pixel_box(), thumbnail_memory_budget);
  const ItemRange keep = kept_rows(shown, rows, capacity);
  bool reached_screen = false;
  for (std::size_t k = 0; k < placed.size(); ++k) {
    const int lands = static_cast<int>(placed[k].first + k);
    if (static_cast<std::size_t>(rows) > capacity && (lands < keep.first || lands >= keep.last))
      placed[k].second.thumbnail.reset();
    if (lands < shown.last) reached_screen = true;
  }
  photos.insert(std::move(placed));
  return reached_screen;
}

void RenamerWindow::finish_progress() {
  if (session.items_total <= 0) return;
  progress_bar.show();
  progress_bar.set_fraction(std::min(1.0, double(session.items_done) / double(session.items_total)));
  if (session.items_done < session.items_total) return;
  progress_bar.hide();
  session.items_total = 0;
  session.items_done = 0;
  if (session.pending.empty()) {
    restore_row_order();
    announce_folder();
    show_cameras_again();
    // What the load's decodes left free goes back to the system.
    trim_heap_later();
  }
  resume_pending_load();
  apply_button.set_sensitive(!load_running());
}

void RenamerWindow::resume_pending_load() {
  // A zoom change stopped a folder load to refresh the rows it had made;
  // the rest of the folder comes now.
  if (session.pending.empty()) return;
  std::vector<std::filesystem::path> rest;
  if (session.scan)
    for (const auto& p : session.scan->paths)
      if (session.pending.count(p.string())) rest.push_back(p);
  run_loader(std::move(rest), thumbnails.pixel_box(), false);
}
