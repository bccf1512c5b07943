/*
 * Moves what the loader queued into the window's list in spaced drains, and closes the load once
 * its count is reached. A wake drains at once or leaves it to a single timer; either way one pass
 * swaps the queue out, applies the current run's items, then updates progress and preview.
 * items_done and items_total measure the run, while load_pending holds the paths still owed, so a
 * full count with paths left starts another run.
 */
#include <algorithm>

#include "loading/info_line.h"
#include "window/renamer_window.h"

void RenamerWindow::on_loader_wake() {
  const auto now = std::chrono::steady_clock::now();
  const auto due = last_drain + ThumbnailView::drain_interval(list_store->children().size());
  if (now >= due) {
    on_worker_notification();
    return;
  }
  if (drain_scheduled) return;
  drain_scheduled = true;
  // The cast drops part of a millisecond, so one is added below: with 12.7 ms left the timer gets
  // 13 and cannot fire before due.
  const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count();
  // Bound through mem_fun, the timeout goes with the window.
  Glib::signal_timeout().connect_once(sigc::mem_fun(*this, &RenamerWindow::on_drain_due),
                                      static_cast<unsigned>(wait) + 1);
}

void RenamerWindow::on_worker_notification() {
  last_drain = std::chrono::steady_clock::now();
  std::deque<LoadedItem> drained;
  {
    // Only the swap happens under the lock, so the loader never waits for
    // the store or the preview.
    std::lock_guard<std::mutex> lock(queue_mutex);
    drained.swap(item_queue);
  }
  const unsigned run = loader_run.load();
  for (const LoadedItem& item : drained) {
    if (item.run != run) continue;  // left over from a stopped load
    if (item.scan) {
      apply_scan(*item.scan);
      continue;
    }
    apply_loaded_item(item);
    ++items_done;
  }
  finish_progress();
  update_preview();
}

void RenamerWindow::on_drain_due() {
  drain_scheduled = false;
  on_worker_notification();
}

void RenamerWindow::apply_loaded_item(const LoadedItem& item) {
  // Comes before the given_up test: a file that yields no row must still leave load_pending, or
  // resume_pending_load would ask for it again.
  if (!item.is_refresh) load_pending.erase(item.file_path);
  if (item.given_up) return;
  if (item.is_refresh) {
    if (Gtk::TreeIter row = row_locator.find(list_store, columns.col_path, item.file_path))
      (*row)[columns.col_thumbnail] = item.thumbnail;
    return;
  }
  Gtk::TreeRow row = *list_store->append();
  row[columns.col_path] = item.file_path;
  row[columns.col_filename] = item.filename;
  row[columns.col_thumbnail] = item.thumbnail;
  auto kept = rows_to_restore.find(item.file_path);
  // A path with no kept entry starts checked.
  row[columns.col_selected] = kept == rows_to_restore.end() || kept->second.second;
  row[columns.col_info] = info_line(item.date_text, item.width, item.height, item.file_size);
  row[columns.col_date_key] = item.date_key;
  row[columns.col_subsec] = item.subsec;
  row[columns.col_camera] = item.camera;
  row[columns.col_make] = item.make;
}

void RenamerWindow::finish_progress() {
  // Also keeps the division below from a zero total.
  if (items_total <= 0) return;
  progress_bar.show();
  progress_bar.set_fraction(std::min(1.0, double(items_done) / double(items_total)));
  if (items_done < items_total) return;
  progress_bar.hide();
  items_total = 0;
  items_done = 0;
  // A refresh can fill its count while rows are still owed; order and announcement wait for the
  // last of them.
  if (load_pending.empty()) {
    restore_row_order();
    announce_folder();
  }
  resume_pending_load();
  apply_button.set_sensitive(!load_running());
}

void RenamerWindow::resume_pending_load() {
  // A zoom change stopped a folder load to refresh the rows it had made;
  // the rest of the folder comes now.
  if (load_pending.empty()) return;
  std::vector<std::filesystem::path> rest;
  // Going through load_paths keeps its order in the rest.
  for (const auto& p : load_paths)
    if (load_pending.count(p.string())) rest.push_back(p);
  run_loader(std::move(rest), static_cast<int>(zoom_scale.get_value()), false);
}
