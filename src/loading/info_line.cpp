#include "loading/info_line.h"

std::string info_line(const std::string& date_text, int width, int height, std::uintmax_t file_size) {
  return date_text + " | " + std::to_string(width) + "x" + std::to_string(height) + " | " +
         std::to_string(file_size / 1024) + "KB";
}
