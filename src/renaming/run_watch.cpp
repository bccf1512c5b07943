#include "renaming/run_watch.h"

void RunWatch::start(std::size_t total) {
  std::lock_guard<std::mutex> guard(lock);
  now = {0, total, {}};
}

void RunWatch::moving(const std::string& name) {
  std::lock_guard<std::mutex> guard(lock);
  now.name = name;
}

void RunWatch::group_done() {
  std::lock_guard<std::mutex> guard(lock);
  // Never past the total: the progress bar only goes forward, to its end.
  if (now.done < now.total) ++now.done;
}

RunWatch::Progress RunWatch::progress() const {
  std::lock_guard<std::mutex> guard(lock);
  return now;
}
