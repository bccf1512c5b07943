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
    for (LoadedItem& item : items) {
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
  // In one go: each old row moves once, however many come.
  add_photos(std::move(drained_photos));
  drained_photos.clear();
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

void RenamerWindow::apply_loaded_item(LoadedItem& item) {
  if (!item.is_refresh) load_pending.erase(item.file_path);
  if (item.is_refresh && (item.given_up || !item.thumbnail)) no_thumbnail.insert(item.file_path);
  if (item.given_up) {
    // Listed but not shown (broken, or a RAW without a preview to show):
    // the count of files left out says so.
    if (!item.is_refresh) ++other_files;
    return;
  }
  if (item.is_refresh) {
    if (const auto row = photos.find(item.file_path)) photos.set_thumbnail(*row, item.thumbnail, item.box);
    return;
  }
  // The item is the drain's to give up: its texts move into the row.
  Photo photo;
  const auto kept = rows_to_restore.find(item.file_path);
  photo.selected = kept == rows_to_restore.end() || kept->second.second;
  photo.info = info_line(item.date_text, item.width, item.height, item.file_size, item.raw_preview);
  if (const auto c = folder_companions.find(item.filename); c != folder_companions.end())
    photo.companions_note = c->second.note;
  photo.key.name_key = name_sort_key(item.filename);
  photo.key.date = item.date_key;
  photo.filename = std::move(item.filename);
  photo.path = std::move(item.file_path);
  photo.subsec = std::move(item.subsec);
  photo.camera = std::move(item.camera);
  photo.make = std::move(item.make);
  photo.thumbnail = std::move(item.thumbnail);
  photo.thumbnail_box = item.box;
  photo.date_text = std::move(item.date_text);
  photo.width = item.width;
  photo.height = item.height;
  photo.file_size = item.file_size;
  photo.raw_preview = item.raw_preview;
  photo.identity = item.key;
  drained_photos.push_back(std::move(photo));
}

void RenamerWindow::add_photos(std::vector<Photo> made) {
  if (made.empty()) return;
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
  for (std::size_t k = 0; k < placed.size(); ++k) {
    const int lands = static_cast<int>(placed[k].first + k);
    if (static_cast<std::size_t>(rows) > capacity && (lands < keep.first || lands >= keep.last))
      placed[k].second.thumbnail.reset();
    if (lands < shown.last) drain_reached_screen = true;
  }
  photos.insert(std::move(placed));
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
