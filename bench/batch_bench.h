#pragma once

#include <string>

// The cost of the rename journal: a batch of count files with and without
// it, on the disk of work, runs times each, in alternating order.
void bench_batch(const std::string& work, int count, int runs);
