#pragma once

#include <string>
#include <vector>

// Every action a user takes on a folder, timed to the painted frame at each
// row count, as a ratio to the same action at the first count; once with
// the accessibility bridge off and once with a client of the accessibility
// bus connected (as a screen reader or an automation tool is).
void bench_interactive(const std::string& work, const std::string& self, const std::vector<int>& sizes, int runs);

// In a process of its own, so that the bridge is on or off from the start:
// prints "action rows milliseconds" lines.
int child_interactive(const std::string& work, const std::vector<int>& sizes, int runs);
