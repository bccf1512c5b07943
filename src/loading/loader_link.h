#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

class RenamerWindow;

// What one loader thread shares with the window. The window lets go of a
// loader without waiting for it, so that a read that never returns cannot
// hold the window: the thread reaches the window only through window, under
// mutex, and finds it null once the window has let go.
struct LoaderLink {
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable ended_changed;
  RenamerWindow* window = nullptr;  // null once the window let go
  bool ended = false;               // the thread touches nothing of the window any more
};
