#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// The memory that decodes may hold at once, for every loader thread of the
// process together: a few files that each fit the bound alone must not
// reach a multiple of it side by side.
class DecodeBudget {
public:
  explicit DecodeBudget(std::uint64_t limit);

  // Waits until bytes more fit, or until nothing is held (a file that fits
  // the bound alone always goes), or until stop is set: then false.
  bool acquire(std::uint64_t bytes, const std::atomic<bool>& stop);
  void release(std::uint64_t bytes);
  std::uint64_t held() const;

private:
  const std::uint64_t limit;
  mutable std::mutex mutex;
  std::condition_variable freed;
  std::uint64_t used = 0;
};

// The one budget of the loaders, of decode_memory_limit.
DecodeBudget& decode_budget();

// Makes freed file bytes and decode buffers go back to the system: called
// before the first load.
void return_large_blocks();

// How many threads a load decodes on: the cores this process may run on
// (as taskset leaves them), from 1 to 16.
unsigned loader_threads();
