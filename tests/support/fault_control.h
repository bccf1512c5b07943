/*
 * Lets tests steer the preloaded shim through function pointers looked up by name at run time, so
 * the test binary links without it. Tests add rules through these pointers, run the code under
 * test, then read the counters. The rules belong to the whole process, so FaultScope clears them
 * around each test.
 */
#pragma once

#include <dlfcn.h>

// The controls of the fault shim (support/fault_shim.c), found in the
// process when the shim is preloaded.
struct FaultControl {
  // With done_first nonzero the real rename happens and the call still fails with error; with zero
  // nothing moves.
  void (*rename)(const char* from_part, const char* to_part, int error, int done_first) = nullptr;
  void (*rename_slow)(const char* from_part, int ms) = nullptr;
  void (*rename_lies)(const char* to_part) = nullptr;
  void (*taken)(const char* part) = nullptr;
  // Matches only the end of a path, and blocks the opening thread until clear is called.
  void (*hang_open)(const char* part) = nullptr;
  void (*write_into_created)(const char* part) = nullptr;
  // Shows only after a rename with done_first set has landed on a matching path.
  void (*renumbered)(const char* part) = nullptr;
  void (*exit_at_rename)(const char* part) = nullptr;
  void (*create_before_rename)(const char* part) = nullptr;
  void (*disk_full)(const char* part) = nullptr;
  void (*count_opens)(const char* part) = nullptr;
  // A running total that clear does not reset, so compare two readings.
  long (*opens)() = nullptr;
  void (*clear)() = nullptr;
  long (*hits)() = nullptr;
  int (*hanging)() = nullptr;
  bool loaded() const { return clear != nullptr; }
};

inline const FaultControl& faults() {
  static const FaultControl control = [] {
    FaultControl c;
    // The cast hides any mismatch, so each signature here must be kept equal to the shim's.
    c.rename = reinterpret_cast<decltype(c.rename)>(dlsym(RTLD_DEFAULT, "fault_rename"));
    c.rename_slow = reinterpret_cast<decltype(c.rename_slow)>(dlsym(RTLD_DEFAULT, "fault_rename_slow"));
    c.rename_lies = reinterpret_cast<decltype(c.rename_lies)>(dlsym(RTLD_DEFAULT, "fault_rename_lies"));
    c.taken = reinterpret_cast<decltype(c.taken)>(dlsym(RTLD_DEFAULT, "fault_taken"));
    c.hang_open = reinterpret_cast<decltype(c.hang_open)>(dlsym(RTLD_DEFAULT, "fault_hang_open"));
    c.write_into_created =
        reinterpret_cast<decltype(c.write_into_created)>(dlsym(RTLD_DEFAULT, "fault_write_into_created"));
    c.disk_full = reinterpret_cast<decltype(c.disk_full)>(dlsym(RTLD_DEFAULT, "fault_disk_full"));
    c.create_before_rename =
        reinterpret_cast<decltype(c.create_before_rename)>(dlsym(RTLD_DEFAULT, "fault_create_before_rename"));
    c.exit_at_rename = reinterpret_cast<decltype(c.exit_at_rename)>(dlsym(RTLD_DEFAULT, "fault_exit_at_rename"));
    c.renumbered = reinterpret_cast<decltype(c.renumbered)>(dlsym(RTLD_DEFAULT, "fault_renumbered"));
    c.count_opens = reinterpret_cast<decltype(c.count_opens)>(dlsym(RTLD_DEFAULT, "fault_count_opens"));
    c.opens = reinterpret_cast<decltype(c.opens)>(dlsym(RTLD_DEFAULT, "fault_opens"));
    c.clear = reinterpret_cast<decltype(c.clear)>(dlsym(RTLD_DEFAULT, "fault_clear"));
    c.hits = reinterpret_cast<decltype(c.hits)>(dlsym(RTLD_DEFAULT, "fault_hits"));
    c.hanging = reinterpret_cast<decltype(c.hanging)>(dlsym(RTLD_DEFAULT, "fault_hanging"));
    return c;
  }();
  return control;
}

// Every test starts and ends without faults.
class FaultScope {
public:
  FaultScope() {
    // Without the shim the pointer is null and calling it would crash.
    if (faults().loaded()) faults().clear();
  }
  ~FaultScope() {
    if (faults().loaded()) faults().clear();
  }
};
