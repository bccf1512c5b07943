#pragma once

#include <chrono>
#include <cstdint>

// When work between two of the window's frames (a drain of loaded rows,
// its preview) may start, and for how long, so that it ends before the
// next frame instead of holding it back. Times are microseconds of the
// monotonic clock: last_frame is the time of the last frame (0 for none
// yet), which the next follows by interval; painted is when that frame
// was done, later than its time when it ran long.
struct FrameSlot {
  std::chrono::microseconds wait{0};  // start after this and after the frame then due
  std::chrono::microseconds room{0};  // how long it may take
};
// most: what the work takes at most; least: less room than this is not
// worth starting in, and it waits for the frame instead.
struct FrameTimes {
  std::int64_t last_frame = 0;
  std::int64_t painted = 0;
  std::int64_t interval = 0;
};
FrameSlot frame_slot(std::int64_t now, const FrameTimes& frames, std::chrono::microseconds most,
                     std::chrono::microseconds least);
