#include <algorithm>

#include <gdk/gdk.h>
#include <glibmm/main.h>

#include "loading/frame_slot.h"
#include "loading/info_line.h"
#include "thumbnails/thumbnail_keep.h"
#include "window/renamer_window.h"

void RenamerWindow::on_loader_wake() {
  const auto now = std::chrono::steady_clock::now();
  if (now >= last_drain + ThumbnailView::drain_interval(last_drain_cost)) {
    drain_around_frames();
    return;
  }
  schedule_drain();
}

void RenamerWindow::schedule_drain() {
  if (drain_scheduled) return;
  drain_scheduled = true;
  const auto due = last_drain + ThumbnailView::drain_interval(last_drain_cost);
  const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
  // Bound through mem_fun, the timeout goes with the window.
  Glib::signal_timeout().connect_once(sigc::mem_fun(*this, &RenamerWindow::on_drain_due),
                                      static_cast<unsigned>(std::max<long long>(0, wait.count())) + 1);
}

namespace {

// Rows made in one drain, taken a slice at a time until the time is up: a
// warm load queues thousands before the first, and the window must draw
// between them however slow each row is to make.
constexpr std::size_t items_per_drain = 1500;
constexpr std::size_t items_per_slice = 100;
constexpr auto drain_time = std::chrono::microseconds(10000);
// A drain with less room than this before a frame waits for the frame.
constexpr auto least_drain = std::chrono::microseconds(3000);
// After a frame that is due, before other work of the window's.
constexpr int drained_preview_priority = GDK_PRIORITY_REDRAW + 10;
// How far apart the previews of drains whose rows all land past the
// screen come: each plans the whole folder, and at 20,000 rows under a
// load on every core it can take a frame's room.
constexpr auto offscreen_preview_spacing = std::chrono::milliseconds(250);

// A timeout's whole milliseconds, never short of the wait.
unsigned timeout_ms(std::chrono::microseconds wait) {
  return static_cast<unsigned>(std::chrono::ceil<std::chrono::milliseconds>(wait).count());
}

}  // namespace

void RenamerWindow::watch_frames() {
  unwatch_frames();
  // Held while watched: the clock may go before the window's unrealize
  // handlers run.
  watched_clock = gtk_widget_get_frame_clock(GTK_WIDGET(gobj()));
  if (!watched_clock) return;
  g_object_ref(watched_clock);
  frame_watch = g_signal_connect(watched_clock, "after-paint", G_CALLBACK(&RenamerWindow::on_after_paint), this);
}

void RenamerWindow::unwatch_frames() {
  if (watched_clock) {
    g_signal_handler_disconnect(watched_clock, frame_watch);
    g_object_unref(watched_clock);
  }
  watched_clock = nullptr;
  frame_watch = 0;
  frames = {};
}

void RenamerWindow::on_after_paint(GdkFrameClock* clock, gpointer self) {
  FrameTimes& frames = static_cast<RenamerWindow*>(self)->frames;
  frames.last_frame = gdk_frame_clock_get_frame_time(clock);
  frames.painted = g_get_monotonic_time();
  gint64 interval = 0;
  gdk_frame_clock_get_refresh_info(clock, frames.last_frame, &interval, nullptr);
  frames.interval = interval;
}

void RenamerWindow::drain_around_frames() {
  if (planner.busy()) {
    drain_after_plan = true;
    return;
  }
  const FrameSlot slot = frame_slot(g_get_monotonic_time(), frames, drain_time, least_drain);
  if (slot.wait.count() == 0) {
    drain(slot.room);
    return;
  }
  if (drain_scheduled) return;  // one is on its way
  // Just below the frame's own priority: a frame then due goes first.
  drain_scheduled = true;
  Glib::signal_timeout().connect_once(sigc::mem_fun(*this, &RenamerWindow::on_drain_after_frame),
                                      timeout_ms(slot.wait), GDK_PRIORITY_REDRAW + 1);
}

void RenamerWindow::on_drain_after_frame() {
  drain_scheduled = false;
  // No second wait: a frame that did not come is not coming.
  const FrameSlot slot = frame_slot(g_get_monotonic_time(), frames, drain_time, least_drain);
  drain(slot.wait.count() == 0 ? std::chrono::steady_clock::duration(slot.room) : drain_time);
}

void RenamerWindow::on_worker_notification() { drain(drain_time); }

void RenamerWindow::drain(std::chrono::steady_clock::duration room) {
  last_drain = std::chrono::steady_clock::now();
  drain_reached_screen = false;
  std::size_t taken = 0;
  for (;;) {
    std::deque<LoadedItem> items = loader.take(std::min(items_per_slice, items_per_drain - taken));
    for (const LoadedItem& item : items) {
      if (item.scan) {
        apply_scan(item.scan);
        continue;
      }
      apply_loaded_item(item);
      if (!fetching_thumbnails) ++items_done;
    }
    taken += items.size();
    const bool none = items.empty();
    loader.dispose(std::move(items));
    if (none || taken >= items_per_drain || std::chrono::steady_clock::now() - last_drain >= room) break;
  }
  if (taken > 0) {
    finish_progress();
    schedule_keep();
    last_drain_cost = std::chrono::steady_clock::now() - last_drain;
    // Rows past the screen change no label on it but by a clash, and the
    // batch waits for the load: their preview may wait a little, and the
    // last drain's comes at once.
    const auto now = std::chrono::steady_clock::now();
    const auto due = last_preview_at + offscreen_preview_spacing;
    const bool spaced = !drain_reached_screen && load_running() && now < due;
    if (drained_preview.connected() && preview_spaced && !spaced) drained_preview.disconnect();
    if (!drained_preview.connected()) {
      preview_waited = false;
      preview_spaced = spaced;
      const auto slot = sigc::mem_fun(*this, &RenamerWindow::on_drained_preview);
      drained_preview =
          spaced ? Glib::signal_timeout().connect(
                       slot, timeout_ms(std::chrono::ceil<std::chrono::microseconds>(due - now)), drained_preview_priority)
                 : Glib::signal_idle().connect(slot, drained_preview_priority);
    }
  }
  // What this drain left wakes no one: the loader wakes the window only
  // for a queue it finds empty.
  if (!loader.queue_empty()) schedule_drain();
}

bool RenamerWindow::on_drained_preview() {
  // A preview of thousands of rows takes most of a frame's room while a
  // load keeps every core busy: one that would run into the next frame
  // goes after it, once.
  const auto cost = std::chrono::duration_cast<std::chrono::microseconds>(last_preview_cost);
  const FrameSlot slot = frame_slot(g_get_monotonic_time(), frames, cost, cost);
  if (slot.wait.count() > 0 && !preview_waited) {
    preview_waited = true;
    drained_preview = Glib::signal_timeout().connect(sigc::mem_fun(*this, &RenamerWindow::on_drained_preview),
                                                     timeout_ms(slot.wait), drained_preview_priority);
    return false;
  }
  preview_waited = false;
  preview_spaced = false;
  const auto start = std::chrono::steady_clock::now();
  // Planned apart while a load adds rows; the labels a finished load
  // leaves are there with its last rows.
  if (load_running())
    plan_preview_apart();
  else
    update_preview();
  last_preview_cost = std::chrono::steady_clock::now() - start;
  // The next drain waits for both.
  last_drain_cost += last_preview_cost;
  return false;
}

void RenamerWindow::on_drain_due() {
  drain_scheduled = false;
  drain_around_frames();
}

void RenamerWindow::apply_loaded_item(const LoadedItem& item) {
  if (!item.is_refresh) load_pending.erase(item.file_path);
  if (item.is_refresh && (item.given_up || !item.thumbnail)) no_thumbnail.insert(item.file_path);
  if (item.given_up) {
    // Listed but not shown (broken, or a RAW without a preview to show):
    // the count of files left out says so.
    if (!item.is_refresh) ++other_files;
    return;
  }
  if (item.is_refresh) {
    if (Gtk::TreeIter row = row_locator.find(list_store, columns.col_path, item.file_path))
      row_mirror->change_other_columns([&] { (*row)[columns.col_thumbnail] = item.thumbnail; });
    if (auto known = loaded_files.find(item.file_path); known != loaded_files.end())
      known->second.thumbnail = item.thumbnail;
    return;
  }
  LoadedItem& known = loaded_files[item.file_path] = item;
  auto kept = rows_to_restore.find(item.file_path);
  const gboolean selected = kept == rows_to_restore.end() || kept->second.second;
  const std::string info = info_line(item.date_text, item.width, item.height, item.file_size, item.raw_preview);
  SortKey key;
  key.name_key = name_sort_key(item.filename);
  key.date = item.date_key;
  const int position = position_for(key);
  // A row that lands far from the screen lets its thumbnail go at once, as
  // the keeper would after the drain: a fast load must not hold a
  // folder's worth of large thumbnails until then.
  const int rows = gtk_tree_model_iter_n_children(GTK_TREE_MODEL(list_store->gobj()), nullptr) + 1;
  const std::size_t capacity = thumbnails_in_budget(thumbnails.pixel_box(), thumbnail_memory_budget);
  if (static_cast<std::size_t>(rows) > capacity) {
    const ItemRange keep = kept_rows(grid.visible_range(), rows, capacity);
    const int at = position < 0 ? rows - 1 : position;
    if (at < keep.first || at >= keep.last) known.thumbnail.reset();
  }
  // One call for the whole row: one signal for the grid, not one per column.
  GtkTreeIter iter;
  gtk_list_store_insert_with_values(list_store->gobj(), &iter, position,
                                    columns.col_name_key.index(), key.name_key.c_str(),
                                    columns.col_path.index(), item.file_path.c_str(),
                                    columns.col_filename.index(), item.filename.c_str(),
                                    columns.col_thumbnail.index(), known.thumbnail ? known.thumbnail->gobj() : nullptr,
                                    columns.col_selected.index(), selected,
                                    columns.col_info.index(), info.c_str(),
                                    columns.col_date_key.index(), static_cast<gint64>(item.date_key),
                                    columns.col_subsec.index(), item.subsec.c_str(),
                                    columns.col_camera.index(), item.camera.c_str(),
                                    columns.col_make.index(), item.make.c_str(), -1);
  if ((position < 0 ? rows - 1 : position) < grid.visible_range().last) drain_reached_screen = true;
}

void RenamerWindow::finish_progress() {
  if (items_total <= 0) return;
  progress_bar.show();
  progress_bar.set_fraction(std::min(1.0, double(items_done) / double(items_total)));
  if (items_done < items_total) return;
  progress_bar.hide();
  items_total = 0;
  items_done = 0;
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
  if (load_scan)
    for (const auto& p : load_scan->paths)
      if (load_pending.count(p.string())) rest.push_back(p);
  run_loader(std::move(rest), thumbnails.pixel_box(), false);
}
