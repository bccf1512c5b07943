#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "window/renamer_window.h"

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start);
double median(std::vector<double> v);
// Runs the main loop until done holds.
void iterate_until(const std::function<bool()>& done, double timeout_ms = 600000);
// The load has ended and every item it made is in the store.
bool load_over(RenamerWindow& w);
void print_row(const std::string& figure, double value, const std::string& unit, const std::string& baseline,
               double ratio);
// Shows the window and runs the main loop until it is on the screen.
void show_window(RenamerWindow& w);
// Loads folder and runs the main loop until the load is over: its time in ms.
double timed_load(RenamerWindow& w, const std::string& folder);
// Loads folder, timing the load and the longest gap between two frames of
// the icon view while it runs (the longest the main loop was held).
struct LoadTimes {
  double total_ms = 0, longest_block_ms = 0;
};
LoadTimes timed_load_with_blocks(RenamerWindow& w, const std::string& folder);
// Runs change, then the main loop until the icon view has painted a frame.
double until_painted(RenamerWindow& w, const std::function<void()>& change);
// Runs what the window left for when it is idle, as it would while the
// user moves to the next action.
void until_idle();
