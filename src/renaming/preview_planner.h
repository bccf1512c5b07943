#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <glibmm/dispatcher.h>

#include "renaming/preview_plan.h"

// Plans previews on a thread of its own: at 20,000 rows a plan took a
// frame's room from the window while a load kept every core busy. Only the
// newest job counts: one not started yet gives way to the next. ready runs
// on the thread that built the planner when a plan is done.
class PreviewPlanner {
public:
  struct Result {
    std::uint64_t ticket = 0;
    std::vector<PlannedName> names;
  };

  explicit PreviewPlanner(std::function<void()> ready);
  ~PreviewPlanner();
  PreviewPlanner(const PreviewPlanner&) = delete;
  PreviewPlanner& operator=(const PreviewPlanner&) = delete;

  // folder_names, and what input's rows point at outside it, must stay as
  // they are until the result is taken or wait() returns.
  void plan(std::uint64_t ticket, PreviewInput input, const FolderNames& folder_names);
  // The newest plan done, if any not taken yet.
  std::optional<Result> take();
  // Until no plan runs or waits to: before what a plan reads changes.
  void wait();
  // Whether a plan runs or waits to, or is done and not taken. Once ready
  // has run and the plan is taken, not busy unless another was asked for.
  bool busy() const;
  // Room for the next plan's names.
  void give_back(std::vector<PlannedName> room);
  // The last input planned, for its room: megabytes at 20,000 rows, mapped
  // afresh for every plan otherwise.
  PreviewInput room_for_input();

private:
  void work();

  std::function<void()> ready;
  Glib::Dispatcher dispatcher;  // built on the window's thread, before the worker
  mutable std::mutex mutex;
  std::condition_variable wake, idle;
  struct Job {
    std::uint64_t ticket = 0;
    PreviewInput input;
    const FolderNames* folder_names = nullptr;
  };
  std::optional<Job> job;
  bool planning = false;
  bool announcing = false;  // done, ready not yet sent
  std::optional<Result> done;
  std::vector<PlannedName> room;
  PreviewInput input_room;
  bool ends = false;
  std::thread thread;  // started with the first plan
};
