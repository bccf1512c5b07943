#pragma once

// How long Suggest takes for a folder of 20,000 photos from three cameras.
void bench_clocks(int photos, int runs);
// How long a runaway regular expression holds a preview of rows names.
void bench_runaway_regex(int rows, int runs);
