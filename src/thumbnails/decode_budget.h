#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>

// The memory that decodes may hold at once, for every loader thread of the
// process together: a few files that each fit the bound alone must not
// reach a multiple of it side by side.
class DecodeBudget {
public:
  explicit DecodeBudget(std::uint64_t limit);

  // Waits, in the order of the calls, until bytes more fit or nothing is
  // held (a file that fits the bound alone always goes), or until stop is
  // set: then false.
  bool acquire(std::uint64_t bytes, const std::atomic<bool>& stop);
  void release(std::uint64_t bytes);
  std::uint64_t held() const;

private:
  const std::uint64_t limit;
  mutable std::mutex mutex;
  std::condition_variable freed;
  std::uint64_t used = 0;
  std::uint64_t next_ticket = 0, serving = 0;
  std::set<std::uint64_t> left;  // turns given up by a stop
  void pass_turn();
};

// What the decodes of every loader thread may hold together. Larger than
// any one photo's decode at the cache's sizes, it binds only when several
// large ones meet: progressive JPEGs, PNGs, TIFFs, or 12 MP JPEGs decoded
// for thumbnails of 1024 (zoom above 512), where fifteen at once held
// 290 MB. One alone still goes.
constexpr std::uint64_t decodes_at_once_limit = std::uint64_t{192} << 20;

// The one budget of the loaders, of decodes_at_once_limit.
DecodeBudget& decode_budget();

// Makes freed file bytes and decode buffers go back to the system: called
// before the first load.
void return_large_blocks();

// How many threads a load decodes on: the cores this process may run on
// (as taskset leaves them), from 1 to 16.
unsigned loader_threads();
