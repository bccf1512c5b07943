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
// Runs change, then the main loop until the icon view has painted a frame.
double until_painted(RenamerWindow& w, const std::function<void()>& change);
