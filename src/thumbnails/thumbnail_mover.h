#pragma once

#include <string>
#include <thread>
#include <utility>
#include <vector>

// Moves the desktop's cached thumbnails after files that were renamed, on
// a thread of its own: thousands of small files, off the main loop, one
// batch's at a time.
class ThumbnailMover {
public:
  ThumbnailMover() = default;
  ~ThumbnailMover();
  ThumbnailMover(const ThumbnailMover&) = delete;
  ThumbnailMover& operator=(const ThumbnailMover&) = delete;

  // (from, to) of each rename; only files now under their new names take
  // their thumbnails along. Waits for the batch before.
  void move(std::vector<std::pair<std::string, std::string>> renames);

private:
  std::thread worker;
};
