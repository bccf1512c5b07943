#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "names/name_order.h"

// The orders of the sort box, in its order.
enum class RowOrder { Manual, Name, Oldest, Newest };

// What a row is sorted by: its name's sort key and its capture time, and
// within one second its camera's frame number.
struct SortKey {
  std::string name_key;
  long long date = 0;
  std::uint32_t camera = 0;  // the camera's number among the folder's
  int frame = -1;            // the digits that end the camera's name for it; -1 none
  int frame_modulus = 0;     // where its counter wraps: 10,000 for four digits
};

// The frame number of a camera name's final digits ("0042"): at most nine.
void set_frame_number(SortKey& key, const std::string& digits);

// Whether a sorts before b; rows with equal keys keep their order. Photos
// of one moment (subsec is in the date) are ordered by their camera's
// frame numbers, counting a wrap (9998, 9999, 0001 in one second is that
// order), then by name.
bool sorts_before(RowOrder order, const SortKey& a, const SortKey& b);

// The rows' new order, as new_order[new place] = old place: stable, so
// rows of equal keys keep their order. The keys are the rows' own, not
// copies: a sort of thousands of names copies none.
std::vector<int> sorted_order(RowOrder order, const std::vector<const SortKey*>& keys);

// Where a new row goes among count sorted rows: after every row that does
// not sort after it. key_at gives the key of a row.
std::size_t insert_position(RowOrder order, const SortKey& key, std::size_t count,
                            const std::function<const SortKey&(std::size_t)>& key_at);
