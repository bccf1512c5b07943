#pragma once

#include <string>

// The cold load of a folder of 4K HEVC clips through the window, and the
// thumbnail of one clip against the thumbnailers a user would run instead,
// each on one core.
void bench_video(const std::string& work, int clips, int runs);
