#pragma once

#include <string>

// The cold load of a folder of 4K HEVC clips through the window, and the
// thumbnail of one clip against the thumbnailers a user would run instead,
// each on one core.
void bench_video(const std::string& work, int clips, int runs);

// The folder's scan with a phone's Live Photos, whose identifiers it reads,
// against the same stills without movies; in the page cache and out of it.
void bench_live_photos(const std::string& work, int pairs, int runs);
