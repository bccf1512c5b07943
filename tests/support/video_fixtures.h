#pragma once

#include <optional>
#include <string>
#include <vector>

// A clip made by the ffmpeg command from its test sources.
struct ClipSpec {
  double seconds = 2;
  int width = 320, height = 240;
  std::string codec = "libx264";  // "libx265", "mpeg4"...
  std::optional<std::string> creation_time;  // QuickTime's UTC time, "2024-07-04T08:00:00Z"
  std::optional<std::string> apple_date;     // com.apple.quicktime.creationdate, with its zone
  std::optional<std::string> content_id;     // com.apple.quicktime.content.identifier
  std::optional<std::string> make, model;    // com.apple.quicktime.make and model
  int rotate = 0;                 // the display matrix's clockwise turn
  bool black_first_second = false;  // black, then the test pattern
};

// Writes the clip at path, in the container its extension names.
void write_clip(const std::string& path, const ClipSpec& clip = {});

// An Apple maker note holding ContentIdentifier id, as Exiv2 takes it for
// Exif.Photo.MakerNote: its bytes in decimal, blank-separated.
std::string apple_maker_note(const std::string& id);

// The bytes of a file, and a file of bytes.
std::vector<unsigned char> file_bytes(const std::string& path);
void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes);
