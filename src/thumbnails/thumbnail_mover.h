#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

// The renames whose thumbnails are still to move, in order. A rename of a
// file whose earlier move is still waiting joins it (a→b then b→c is one
// move a→c), and one that brings it back cancels it: a thumbnail moved
// forth and back is not written at all.
class ThumbnailMoves {
public:
  void add(const std::vector<std::pair<std::string, std::string>>& renames);
  std::optional<std::pair<std::string, std::string>> take();
  std::size_t size() const { return waiting.size(); }

private:
  std::deque<std::pair<std::string, std::string>> moves;  // an empty "from" was cancelled
  std::size_t taken = 0;  // moves taken from the front, ever
  std::unordered_map<std::string, std::size_t> waiting;  // by the name it goes to: its number
};

// Moves the desktop's cached thumbnails after files that were renamed, on
// a thread of its own at idle priority. A batch's moves queue behind the
// earlier ones; nothing waits for them but the end of the program, which
// waits only for the file in flight (the rest are a cache: they are made
// again when next shown).
class ThumbnailMover {
public:
  ThumbnailMover() = default;
  ~ThumbnailMover();
  ThumbnailMover(const ThumbnailMover&) = delete;
  ThumbnailMover& operator=(const ThumbnailMover&) = delete;

  // (from, to) of each rename; only files under their new names when their
  // turn comes take their thumbnails along. Never waits.
  void move(std::vector<std::pair<std::string, std::string>> renames);

private:
  void run();

  std::mutex lock;
  std::condition_variable wake;
  ThumbnailMoves queue;
  bool stopping = false;
  std::thread worker;
};
