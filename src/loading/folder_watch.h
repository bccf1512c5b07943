#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include <giomm/filemonitor.h>

#include "loading/frame_pacer.h"

// Watches the folder shown for what other programs do to it (a file manager
// swapping two names, a card reader's copy still arriving) and hands over
// the names that changed once the folder has been quiet for a moment, so
// that a burst of a thousand events is looked at once.
class FolderWatch {
public:
  using Changed = std::function<void(std::set<std::string> names)>;
  FolderWatch(PacerTimers& timers, Changed changed, std::chrono::milliseconds quiet = std::chrono::milliseconds(400));
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Watches folder from now on (the same one: nothing changes), or none
  // when it is empty. A folder that cannot be watched is simply not.
  void watch(const std::string& folder);
  // A name changed, as the monitor tells it; public for the tests.
  void heard(const std::string& name);
  // What was heard so far is in a listing about to be made: let it go.
  void forget_heard();

private:
  void on_changed(const Glib::RefPtr<Gio::File>& file, const Glib::RefPtr<Gio::File>& other,
                  Gio::FileMonitorEvent event);
  void quiet_now();

  PacerTimers& timers;
  Changed changed;
  std::chrono::milliseconds quiet;
  std::string folder;
  Glib::RefPtr<Gio::FileMonitor> monitor;
  std::set<std::string> names;
  std::uint64_t timer = 0;
  std::chrono::steady_clock::time_point first_heard;
};
