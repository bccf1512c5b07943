/*
 * Runs plans one at a time on a worker thread and announces them through a dispatcher. A job goes
 * from its slot to the worker, its result to done, from there to take(), and give_back() returns
 * the vectors to room for reuse. The mutex guards these slots and flags, but is not held while a
 * plan runs.
 */
#include "renaming/preview_planner.h"

#include <utility>

PreviewPlanner::PreviewPlanner(std::function<void()> r) : ready(std::move(r)) {
  dispatcher.connect([this] { ready(); });
}

// A waiting job is dropped, but a running one is finished before join returns, so what it reads
// must last until then.
PreviewPlanner::~PreviewPlanner() {
  {
    const std::lock_guard<std::mutex> lock(mutex);
    ends = true;
    job.reset();
  }
  wake.notify_all();
  if (thread.joinable()) thread.join();
}

void PreviewPlanner::plan(std::uint64_t ticket, Plan plan) {
  std::optional<Job> replaced;  // freed outside the lock
  {
    const std::lock_guard<std::mutex> lock(mutex);
    replaced = std::move(job);
    job = Job{ticket, std::move(plan)};
    if (!thread.joinable()) thread = std::thread(&PreviewPlanner::work, this);
  }
  wake.notify_one();
}

std::optional<PreviewPlanner::Result> PreviewPlanner::take() {
  const std::lock_guard<std::mutex> lock(mutex);
  std::optional<Result> result = std::move(done);
  // A moved-from optional still counts as filled: without the reset, busy() would stay true.
  done.reset();
  return result;
}

void PreviewPlanner::wait() {
  std::unique_lock<std::mutex> lock(mutex);
  idle.wait(lock, [&] { return !job && !planning && !announcing; });
}

bool PreviewPlanner::busy() const {
  const std::lock_guard<std::mutex> lock(mutex);
  return job || planning || done;
}

void PreviewPlanner::give_back(Result r) {
  const std::lock_guard<std::mutex> lock(mutex);
  // Keeps the larger buffer: room for 2000 names replaces room for 500.
  if (r.names.capacity() > room.names.capacity()) std::swap(r.names, room.names);
  if (r.labels.capacity() > room.labels.capacity()) std::swap(r.labels, room.labels);
}  // the smaller freed outside the lock

void PreviewPlanner::work() {
  std::vector<PlanRow> scratch;
  for (;;) {
    Job next;
    Result result;
    {
      std::unique_lock<std::mutex> lock(mutex);
      wake.wait(lock, [&] { return ends || job; });
      if (ends) return;
      next = std::move(*job);
      job.reset();
      planning = true;
      std::swap(result, room);
    }
    result.ticket = next.ticket;
    // Leftover entries would read as a new sort, since empty means the order was kept.
    result.new_order.clear();
    next.plan(scratch, result);
    std::optional<Result> replaced;
    {
      const std::lock_guard<std::mutex> lock(mutex);
      replaced = std::move(done);
      done = std::move(result);
      // Not busy from here on but by another job: ready may come at once.
      planning = false;
      // Raised under the same lock that lowers planning, so wait() finds no gap between them.
      announcing = true;
    }
    next.plan = nullptr;  // what it held goes on this thread, outside the lock
    dispatcher.emit();
    {
      // Only now: who waited may count on ready coming.
      const std::lock_guard<std::mutex> lock(mutex);
      announcing = false;
    }
    idle.notify_all();
  }
}
