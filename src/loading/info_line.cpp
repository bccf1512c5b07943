/*
 * Joins a photo's or clip's details into one line of text, clips taking a branch of their own.
 */
#include "loading/info_line.h"

#include "decode/video_file.h"
#include "names/i18n.h"

std::string info_line(const std::string& date_text, int width, int height, std::uintmax_t file_size,
                      bool raw_preview, double video_seconds) {
  // Zero is still a clip: load_video sets it when the clip could not be read.
  if (video_seconds >= 0) {
    // Under 1 MiB, 512000 bytes give 500KB instead of 0MB.
    const std::string size = file_size >= 1024 * 1024 ? std::to_string(file_size / (1024 * 1024)) + "MB"
                                                       : std::to_string(file_size / 1024) + "KB";
    std::string line = date_text + " | " + _("Video") + " | " + duration_text(video_seconds);
    // Unread dimensions stay 0 and are left out.
    if (width > 0 && height > 0) line += " | " + std::to_string(width) + "x" + std::to_string(height);
    return line + " | " + size;
  }
  std::string line = date_text + " | " + std::to_string(width) + "x" + std::to_string(height) + " | " +
                     std::to_string(file_size / 1024) + "KB";
  if (raw_preview) line += std::string(" | ") + _("RAW preview");
  return line;
}
