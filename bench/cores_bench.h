#pragma once

#include <string>

// A load of camera photos against the floor of the machine (djpeg at 1/8,
// one process per core), cold and with the thumbnail cache filled, on all
// cores and on two; and the reload after a batch of the whole folder.
void bench_cores(const std::string& work, const std::string& self, int photos, int runs);

// In a process of its own (so that taskset can hold it to some cores):
// loads folder cold, renames it all, then loads it warm in a fresh window;
// prints the three times in ms.
int child_cores(const std::string& folder, const std::string& cache);
