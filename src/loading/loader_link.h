#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

class Loader;

// What one run's threads share with the loader. The loader lets go of a
// run without waiting for it, so that a read that never returns cannot
// hold the window: the threads reach the loader only through loader, under
// mutex, and find it null once it has let go.
struct LoaderLink {
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable ended_changed;
  Loader* loader = nullptr;  // null once the loader let go
  bool ended = false;        // the threads touch nothing of the loader any more
};
