#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include <sigc++/connection.h>
#include <sigc++/trackable.h>

#include "model/photo_list.h"
#include "render/grid_layout.h"

// Keeps the photos' thumbnails within the memory budget, from the rows the
// screen shows: those far from it are let go, a slice at a time while the
// window is idle, and those near it that lack one are fetched again
// (mostly from the desktop's thumbnail cache) by a run of the loader that
// shows no progress.
class ThumbnailKeeper : public sigc::trackable {
public:
  struct View {
    std::function<ItemRange()> shown;  // the rows on the screen
    std::function<int()> box;          // the thumbnails' square, in pixels
    std::function<bool()> loading;     // a load brings thumbnails itself: none is fetched meanwhile
    std::function<void(std::vector<std::filesystem::path>, int box)> fetch;
  };
  ThumbnailKeeper(PhotoList& photos, View view);
  ~ThumbnailKeeper();
  ThumbnailKeeper(const ThumbnailKeeper&) = delete;
  ThumbnailKeeper& operator=(const ThumbnailKeeper&) = delete;

  // Scrolls and drains come in bursts: one look at the rows after them.
  void schedule();
  // Looks now: lets go of what is past the budget near the screen, starts
  // the sweep of the rest, and fetches what the screen and a screen on
  // either side lack.
  void keep_near_view();
  // One slice of the sweep; whether rows are left for another.
  bool sweep();
  // Starts the sweep over from the first row, while the window is idle.
  void sweep_all();

  // A fetched thumbnail came back, or could not be had: one that cannot
  // is not asked for again until forget_failures().
  void came_back(const std::string& path, bool with_thumbnail);
  void forget_failures() { no_thumbnail.clear(); }
  // Whether the loader's run is the keeper's fetch; another run ends that.
  bool fetching() const { return fetch_running; }
  void other_run_started() { fetch_running = false; }

  // Rows looked at in one slice of the sweep: looking at 20,000 rows took
  // 10 ms in one go.
  static constexpr int rows_per_sweep = 2000;

private:
  // Lets go of the thumbnails of rows [from, to) outside keep and, given
  // wanted, lists the rows inside fetch that lack one.
  void keep_rows(int from, int to, ItemRange keep, ItemRange fetch, std::vector<std::filesystem::path>* wanted);
  ItemRange kept_now() const;

  PhotoList& photos;
  View view;
  std::unordered_set<std::string> no_thumbnail;
  bool fetch_running = false;
  sigc::connection due, sweeping;
  int sweep_next = 0;
};
