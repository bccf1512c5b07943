#pragma once

#include <cstdint>
#include <string>

// "2023:05:17 14:22:05 | 800x600 | 150KB": whole KiB, the rest dropped;
// "… | RAW preview" when the thumbnail is a RAW's embedded preview. A clip
// (video_seconds not negative) reads "2023:05:17 14:22:05 | Video | 0:42 |
// 3840x2160 | 812MB": clips are counted in whole MiB.
std::string info_line(const std::string& date_text, int width, int height, std::uintmax_t file_size,
                      bool raw_preview = false, double video_seconds = -1);
