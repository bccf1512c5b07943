#pragma once

#include <cstdint>
#include <string>

// "2023:05:17 14:22:05 | 800x600 | 150KB": whole KiB, the rest dropped;
// "… | RAW preview" when the thumbnail is a RAW's embedded preview.
std::string info_line(const std::string& date_text, int width, int height, std::uintmax_t file_size,
                      bool raw_preview = false);
