/*
 * Hands preview plans to one worker thread and passes results back through single slots guarded by
 * mutex: job holds the input waiting, done the names finished. plan() fills job and wakes work(),
 * which plans without the lock, fills done and emits the dispatcher, so that ready can run and
 * take() the result. Buffers go round as well: room and input_room carry used capacity on to the
 * next plan.
 */
#include "renaming/preview_planner.h"

#include <utility>

PreviewPlanner::PreviewPlanner(std::function<void()> r) : ready(std::move(r)) {
  dispatcher.connect([this] { ready(); });
}

PreviewPlanner::~PreviewPlanner() {
  {
    const std::lock_guard<std::mutex> lock(mutex);
    ends = true;
    // A job not started is dropped, but one being planned runs to its end before the join returns:
    // work() looks at ends only between plans.
    job.reset();
  }
  wake.notify_all();
  if (thread.joinable()) thread.join();
}

void PreviewPlanner::plan(std::uint64_t ticket, PreviewInput input, const FolderNames& folder_names) {
  std::optional<Job> replaced;  // freed outside the lock
  {
    const std::lock_guard<std::mutex> lock(mutex);
    replaced = std::move(job);
    job = Job{ticket, std::move(input), &folder_names};
    if (!thread.joinable()) thread = std::thread(&PreviewPlanner::work, this);
  }
  wake.notify_one();
}

std::optional<PreviewPlanner::Result> PreviewPlanner::take() {
  const std::lock_guard<std::mutex> lock(mutex);
  std::optional<Result> result = std::move(done);
  done.reset();
  return result;
}

void PreviewPlanner::wait() {
  std::unique_lock<std::mutex> lock(mutex);
  // A result left in done does not hold this up, since its plan no longer reads the input.
  idle.wait(lock, [&] { return !job && !planning && !announcing; });
}

bool PreviewPlanner::busy() const {
  const std::lock_guard<std::mutex> lock(mutex);
  return job || planning || done;
}

void PreviewPlanner::give_back(std::vector<PlannedName> r) {
  const std::lock_guard<std::mutex> lock(mutex);
  if (r.capacity() > room.capacity()) std::swap(r, room);
}  // the smaller freed outside the lock

PreviewInput PreviewPlanner::room_for_input() {
  const std::lock_guard<std::mutex> lock(mutex);
  return std::move(input_room);
}

void PreviewPlanner::work() {
  std::vector<PlanRow> scratch;
  for (;;) {
    Job next;
    std::vector<PlannedName> names;
    {
      std::unique_lock<std::mutex> lock(mutex);
      wake.wait(lock, [&] { return ends || job; });
      if (ends) return;
      next = std::move(*job);
      job.reset();
      planning = true;
      names = std::move(room);
      room.clear();
    }
    plan_preview(next.input, *next.folder_names, scratch, names);
    std::optional<Result> replaced;
    PreviewInput used = std::move(next.input);
    {
      const std::lock_guard<std::mutex> lock(mutex);
      // This input becomes the room for the next one; the room it displaces is freed after the
      // lock is gone.
      std::swap(used, input_room);
      replaced = std::move(done);
      done = Result{next.ticket, std::move(names)};
      // Not busy from here on but by another job: ready may come at once.
      planning = false;
      announcing = true;
    }
    dispatcher.emit();
    {
      // Only now: who waited may count on ready coming.
      const std::lock_guard<std::mutex> lock(mutex);
      announcing = false;
    }
    idle.notify_all();
  }
}
