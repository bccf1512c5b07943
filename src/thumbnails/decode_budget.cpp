#include "thumbnails/decode_budget.h"

#include <malloc.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "decode/image_file.h"

DecodeBudget::DecodeBudget(std::uint64_t l) : limit(l) {}

bool DecodeBudget::acquire(std::uint64_t bytes, const std::atomic<bool>& stop) {
  std::unique_lock<std::mutex> lock(mutex);
  // In turn: a large decode waiting for room must not be passed, again and
  // again, by the small ones that still fit.
  const std::uint64_t ticket = next_ticket++;
  // The stop flag is not ours to notify on: it is looked at now and then.
  while (ticket != serving || (used > 0 && used + bytes > limit)) {
    if (stop.load()) {
      left.insert(ticket);
      pass_turn();
      return false;
    }
    freed.wait_for(lock, std::chrono::milliseconds(20));
  }
  used += bytes;
  ++serving;
  pass_turn();
  return true;
}

void DecodeBudget::pass_turn() {
  // Turns of waits that ended with a stop are skipped.
  while (left.erase(serving) > 0) ++serving;
  freed.notify_all();
}

void DecodeBudget::release(std::uint64_t bytes) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    used -= std::min(used, bytes);
  }
  freed.notify_all();
}

std::uint64_t DecodeBudget::held() const {
  std::lock_guard<std::mutex> lock(mutex);
  return used;
}

DecodeBudget& decode_budget() {
  static DecodeBudget budget(decodes_at_once_limit);
  return budget;
}

unsigned loader_threads() {
  unsigned cores = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) cores = static_cast<unsigned>(CPU_COUNT(&set));
  if (cores == 0) cores = std::thread::hardware_concurrency();
  return std::clamp(cores, 1u, 16u);
}

void return_large_blocks() {
  // glibc raises its mmap threshold each time a large block is freed, after
  // which the arena of every worker keeps the largest file and decode
  // buffers it ever held: with a dozen workers, most of the process's
  // memory. A fixed threshold maps such blocks apart and unmaps them when
  // freed (a warm load of 2,000 photos: 1.2 GiB at the peak without it,
  // half that with it and each thread's file buffer kept for its next).
  static std::once_flag once;
  std::call_once(once, [] { mallopt(M_MMAP_THRESHOLD, 256 * 1024); });
}
