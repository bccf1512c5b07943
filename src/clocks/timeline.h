#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "clocks/camera_clocks.h"
#include "model/photo_list.h"

// One camera's shots on the shoot's timeline, as its clock wrote them:
// its offset moves them all at once.
struct TimelineStrip {
  std::uint32_t camera = 0;
  std::string name;                 // as camera_names() gives it
  std::vector<long long> shots;     // capture keys, ascending
  std::vector<std::string> photos;  // each shot's file name, in the same order
};

// The strips of the photos shown, one per camera that has any, in the
// cameras' order.
std::vector<TimelineStrip> timeline_of(const PhotoList& photos, const CameraClocks& clocks);

// What a strip says in words, its times moved by offset_ms:
// "Canon EOS R5: 212 photos, 09:58 to 23:41".
std::string strip_reading(const TimelineStrip& strip, long long offset_ms);

// A time on the timeline's axis in the locale's form: the hour and minute,
// the date too where the shoot spans days, the seconds where it is short.
std::string timeline_time(long long key, bool with_date, bool with_seconds = false);
