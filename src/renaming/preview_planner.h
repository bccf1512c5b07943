#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <glibmm/dispatcher.h>

#include "model/photo.h"
#include "renaming/preview_plan.h"

// Plans previews on a thread of its own: at 100,000 rows a plan took longer
// than a frame, and the window must answer the next key meanwhile. Only
// the newest job counts: one not started yet gives way to the next. ready
// runs on the thread that built the planner when a plan is done.
class PreviewPlanner {
public:
  // What a plan leaves; its vectors keep their room from plan to plan.
  struct Result {
    std::uint64_t ticket = 0;
    std::vector<PlannedName> names;  // each row's, in the rows' order
    std::vector<PhotoLabel> labels;  // filled by plans that label rows themselves
    int marked = 0, not_names = 0;   // clashes, and new names that are not names
    int shared = 0;                  // names the pattern's fields share, suffixed as meant
    int not_on_disk = 0;             // names the folder's disk refuses
    bool cut_off = false;            // the rule's regular expression was stopped
    // new_order[new place] = old place, for a plan that sorted the rows
    // first; empty when it left them in their order.
    std::vector<int> new_order;
  };
  // Runs on the planner's thread; result comes with the room (and the
  // counts) of earlier plans, and scratch is the plan's to use.
  using Plan = std::function<void(std::vector<PlanRow>& scratch, Result& result)>;

  explicit PreviewPlanner(std::function<void()> ready);
  ~PreviewPlanner();
  PreviewPlanner(const PreviewPlanner&) = delete;
  PreviewPlanner& operator=(const PreviewPlanner&) = delete;

  // What plan reads must stay as it is until the result is taken or wait()
  // returns.
  void plan(std::uint64_t ticket, Plan plan);
  // The newest plan done, if any not taken yet.
  std::optional<Result> take();
  // Until no plan runs or waits to: before what a plan reads changes.
  void wait();
  // Whether a plan runs or waits to, or is done and not taken. Once ready
  // has run and the plan is taken, not busy unless another was asked for.
  bool busy() const;
  // Room for the next plan.
  void give_back(Result room);

private:
  void work();

  std::function<void()> ready;
  Glib::Dispatcher dispatcher;  // built on the window's thread, before the worker
  mutable std::mutex mutex;
  std::condition_variable wake, idle;
  struct Job {
    std::uint64_t ticket = 0;
    Plan plan;
  };
  std::optional<Job> job;
  bool planning = false;
  bool announcing = false;  // done, ready not yet sent
  std::optional<Result> done;
  Result room;
  bool ends = false;
  std::thread thread;  // started with the first plan
};
