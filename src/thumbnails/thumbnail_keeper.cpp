#include "thumbnails/thumbnail_keeper.h"

#include <algorithm>

#include <glibmm/main.h>

#include "thumbnails/thumbnail_keep.h"

ThumbnailKeeper::ThumbnailKeeper(PhotoList& p, View v) : photos(p), view(std::move(v)) {}

ThumbnailKeeper::~ThumbnailKeeper() {
  due.disconnect();
  sweeping.disconnect();
}

void ThumbnailKeeper::schedule() {
  if (!due.connected())
    due = Glib::signal_timeout().connect([this] {
      keep_near_view();
      return false;
    }, 150);
}

ItemRange ThumbnailKeeper::kept_now() const {
  return kept_rows(view.shown(), static_cast<int>(photos.size()),
                   thumbnails_in_budget(view.box(), thumbnail_memory_budget));
}

void ThumbnailKeeper::keep_near_view() {
  due.disconnect();
  const int rows = static_cast<int>(photos.size());
  const int box = view.box();
  const ItemRange shown = view.shown();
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
  if (keep.last - keep.first < rows) sweep_all();
  if (wanted.empty() || view.loading()) return;
  fetch_running = true;
  view.fetch(std::move(wanted), box);
}

void ThumbnailKeeper::sweep_all() {
  sweep_next = 0;
  if (!sweeping.connected())
    sweeping = Glib::signal_idle().connect([this] { return sweep(); }, Glib::PRIORITY_DEFAULT_IDLE);
}

bool ThumbnailKeeper::sweep() {
  // The rows may have moved since the last slice: the ranges are worked
  // out again, and a row missed now is met by the next sweep.
  const int rows = static_cast<int>(photos.size());
  const ItemRange keep = kept_now();
  int from = sweep_next;
  if (from >= keep.first && from < keep.last) from = keep.last;
  int to = std::min(rows, from + rows_per_sweep);
  if (from < keep.first) to = std::min(to, keep.first);
  if (from < to) keep_rows(from, to, keep, {}, nullptr);
  sweep_next = to;
  return to < rows;
}

void ThumbnailKeeper::keep_rows(int from, int to, ItemRange keep, ItemRange fetch,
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

void ThumbnailKeeper::came_back(const std::string& path, bool with_thumbnail) {
  if (!with_thumbnail) no_thumbnail.insert(path);
}
