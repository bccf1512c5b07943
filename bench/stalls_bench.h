#pragma once

#include <string>
#include <vector>

// A batch and its undo through the window, over folders of each size of
// small photos: how long each takes, and the longest the window's main
// loop was held during it and during the reload after it.
void bench_batch_stalls(const std::string& work, const std::vector<int>& sizes, int runs);
