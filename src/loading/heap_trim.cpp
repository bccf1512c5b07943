#include "loading/heap_trim.h"

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {
std::atomic<bool> trimming{false};
}  // namespace

void trim_heap_later() {
  if (trimming.exchange(true)) return;
  // It touches no object of ours, so it may outlive the window.
  std::thread([] {
    // What the end of a load lets go of (its workers' last decodes, the
    // folder shown before) is let go in the moments after it.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    malloc_trim(0);
    trimming.store(false);
  }).detach();
}
