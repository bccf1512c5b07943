#include "loading/frame_slot.h"

#include <algorithm>

namespace {

// A frame starts up to a millisecond after it is due.
constexpr std::int64_t margin = 1000;

}  // namespace

FrameSlot frame_slot(std::int64_t now, const FrameTimes& frames, std::chrono::microseconds most,
                     std::chrono::microseconds least) {
  const std::int64_t interval = frames.interval;
  // A window that has not drawn for two frames has none due: nothing to
  // make room for.
  if (frames.last_frame <= 0 || interval <= 0 || now - frames.painted > 2 * interval) return {{}, most};
  // Due, or overdue after a long frame: then the next comes at once.
  const std::int64_t to_frame = frames.last_frame + interval - now;
  // Work longer than a frame's whole room goes right after a frame.
  const std::int64_t need = std::min<std::int64_t>(least.count(), interval / 2);
  if (to_frame - margin < need) return {std::chrono::microseconds(std::max<std::int64_t>(0, to_frame) + margin), most};
  return {{}, std::min(most, std::chrono::microseconds(to_frame - margin))};
}
