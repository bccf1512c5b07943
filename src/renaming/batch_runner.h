#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <glibmm/dispatcher.h>
#include <sigc++/connection.h>

#include "renaming/run_watch.h"

// Runs one batch, undo or trash at a time on a worker thread, so that the
// window stays live on a slow card or a network folder. It tells the
// window how far the work has come every tenth of a second, and hands its
// end to the window's thread. Let go, it stops the work after the group in
// flight and waits for that one.
class BatchRunner {
public:
  struct Hooks {
    // Every tenth of a second while the work runs; shown is false for the
    // first half second, in which a short batch needs no progress bar.
    std::function<void(const RunWatch::Progress&, bool shown)> progress;
  };

  explicit BatchRunner(Hooks hooks);  // on the window's thread
  ~BatchRunner();
  BatchRunner(const BatchRunner&) = delete;
  BatchRunner& operator=(const BatchRunner&) = delete;

  // Runs work on the worker, then finished on the window's thread once the
  // worker is done with everything it shares. False: one runs already.
  bool start(std::function<void(RunWatch&)> work, std::function<void()> finished);
  bool running() const { return static_cast<bool>(watch); }
  // Between groups; then_close marks a stop the window asked for to close.
  void stop(bool then_close = false);
  bool stopping() const { return watch && watch->stopped(); }
  bool closing() const { return close_asked; }

private:
  void on_done();
  bool on_tick();

  Hooks hooks;
  Glib::Dispatcher dispatcher;  // built on the window's thread, before the worker
  std::unique_ptr<RunWatch> watch;
  std::thread worker;
  std::function<void()> finished;
  sigc::connection ticks;
  std::chrono::steady_clock::time_point started;
  bool close_asked = false;
};
