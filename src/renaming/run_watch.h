#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>

// How far a batch, an undo or a trash has come, and whether it was asked
// to stop: written by the worker that runs it, read and stopped from the
// window. A stop takes effect between groups, never inside one.
class RunWatch {
public:
  struct Progress {
    std::size_t done = 0, total = 0;
    std::string name;  // the file being moved now
  };

  void stop() { stop_asked.store(true, std::memory_order_relaxed); }
  bool stopped() const { return stop_asked.load(std::memory_order_relaxed); }

  void start(std::size_t total);
  void moving(const std::string& name);
  void group_done();
  Progress progress() const;

private:
  std::atomic<bool> stop_asked{false};
  mutable std::mutex lock;
  Progress now;
};
