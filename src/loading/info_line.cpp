/*
 * Joins a photo's date, pixel size and file size into one line of text, where only the RAW note is
 * translated.
 */
#include "loading/info_line.h"

#include "names/i18n.h"

std::string info_line(const std::string& date_text, int width, int height, std::uintmax_t file_size,
                      bool raw_preview) {
  std::string line = date_text + " | " + std::to_string(width) + "x" + std::to_string(height) + " | " +
                     std::to_string(file_size / 1024) + "KB";
  if (raw_preview) line += std::string(" | ") + _("RAW preview");
  return line;
}
