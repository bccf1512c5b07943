#include "thumbnails/thumbnail_keep.h"

#include <algorithm>

std::size_t thumbnails_in_budget(int box, std::uint64_t budget) {
  // Four bytes a pixel and a square: no thumbnail takes more.
  const std::uint64_t one = std::uint64_t(std::max(1, box)) * std::uint64_t(std::max(1, box)) * 4;
  return static_cast<std::size_t>(std::max<std::uint64_t>(1, budget / one));
}

ItemRange kept_rows(ItemRange shown, int rows, std::size_t capacity) {
  if (rows <= 0) return {};
  const long total = static_cast<long>(rows);
  const long first = std::clamp<long>(shown.first, 0, total), last = std::clamp<long>(shown.last, first, total);
  // What shows always stays, whatever the budget.
  const long room = std::max(0L, static_cast<long>(capacity) - (last - first));
  long before = std::min(first, room / 2);
  const long after = std::min(total - last, room - before);
  before = std::min(first, room - after);
  return {static_cast<int>(first - before), static_cast<int>(last + after)};
}
