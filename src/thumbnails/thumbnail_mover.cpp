/*
 * Queues thumbnail moves and works them off one by one on a low-priority thread. Batches are added
 * under a mutex; the worker takes the oldest move under the same mutex and releases it for the
 * file work. A move's place in the deque is its running number minus the count taken: number 7
 * with 5 taken is at index 2.
 */
#include "thumbnails/thumbnail_mover.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "thumbnails/thumbnail_cache.h"

void ThumbnailMoves::add(const std::vector<std::pair<std::string, std::string>>& renames) {
  // A batch's renames are made at once (a swap is two of them): each joins
  // only a move waiting from an earlier batch.
  std::vector<std::optional<std::size_t>> joins(renames.size());
  for (std::size_t i = 0; i < renames.size(); ++i)
    if (const auto it = waiting.find(renames[i].first); it != waiting.end()) joins[i] = it->second;
  // Old names go before new ones are written: with x→a and y→b waiting, the swap a→b, b→a must end
  // as x→b, y→a, and erasing in the next loop would drop an entry just written.
  for (std::size_t i = 0; i < renames.size(); ++i)
    if (joins[i]) waiting.erase(renames[i].first);
  for (std::size_t i = 0; i < renames.size(); ++i) {
    const auto& [from, to] = renames[i];
    if (!joins[i]) {
      waiting[to] = taken + moves.size();
      moves.emplace_back(from, to);
      continue;
    }
    auto& move = moves[*joins[i] - taken];
    if (move.first == to) {
      move.first.clear();  // back where it was: nothing to write
      continue;
    }
    move.second = to;
    waiting[to] = *joins[i];
  }
}

std::optional<std::pair<std::string, std::string>> ThumbnailMoves::take() {
  while (!moves.empty()) {
    std::pair<std::string, std::string> move = std::move(moves.front());
    moves.pop_front();
    ++taken;
    // A cancelled move keeps its slot until here, since removing it earlier would shift the index
    // of those behind it.
    if (move.first.empty()) continue;
    waiting.erase(move.second);
    return move;
  }
  return std::nullopt;
}

ThumbnailMover::~ThumbnailMover() {
  {
    std::lock_guard<std::mutex> guard(lock);
    // Set under the lock, or the worker could test the flag, miss the wake-up and sleep on while
    // join() waits.
    stopping = true;
  }
  wake.notify_all();
  if (worker.joinable()) worker.join();
}

void ThumbnailMover::move(std::vector<std::pair<std::string, std::string>> renames) {
  if (renames.empty()) return;
  {
    std::lock_guard<std::mutex> guard(lock);
    queue.add(renames);
    if (!worker.joinable()) worker = std::thread([this] { run(); });
  }
  wake.notify_one();
}

void ThumbnailMover::run() {
  // Rewriting thousands of small files yields the disk and the processor to
  // everything else.
  const auto self = static_cast<id_t>(::syscall(SYS_gettid));
  ::setpriority(PRIO_PROCESS, self, 19);
  constexpr int who_process = 1, class_idle = 3, class_shift = 13;
  ::syscall(SYS_ioprio_set, who_process, static_cast<int>(self), class_idle << class_shift);
  std::unique_lock<std::mutex> guard(lock);
  for (;;) {
    wake.wait(guard, [this] { return stopping || queue.size() > 0; });
    if (stopping) return;
    std::optional<std::pair<std::string, std::string>> next = queue.take();
    if (!next) continue;
    guard.unlock();
    struct stat st {};
    // lstat() counts a symbolic link itself, even one whose target is gone.
    if (::lstat(next->second.c_str(), &st) == 0 && ::lstat(next->first.c_str(), &st) != 0)
      move_cached_thumbnails({*next});
    guard.lock();
  }
}
