#pragma once

#include <string>
#include <vector>

// A batch and its undo through the window, over folders of each size of
// small photos: how long each takes, and the longest the window's main
// loop was held during it and during the reload after it.
void bench_batch_stalls(const std::string& work, const std::vector<int>& sizes, int runs);

// Apply and Undo, cycles times, over n small photos: the process's resident
// memory after each, before and after malloc_trim, and the allocator's view.
void bench_batch_cycles(const std::string& work, int n, int cycles);
