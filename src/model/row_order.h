#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "names/name_order.h"

// The orders of the sort box, in its order.
enum class RowOrder { Manual, Name, Oldest, Newest };

// What a row is sorted by: its name's sort key and its capture time.
struct SortKey {
  std::string name_key;
  long long date = 0;
};

// Whether a sorts before b; rows with equal keys keep their order.
bool sorts_before(RowOrder order, const SortKey& a, const SortKey& b);

// The rows' new order, as new_order[new place] = old place: stable, so
// rows of equal keys keep their order. The keys are the rows' own, not
// copies: a sort of thousands of names copies none.
std::vector<int> sorted_order(RowOrder order, const std::vector<const SortKey*>& keys);

// Where a new row goes among count sorted rows: after every row that does
// not sort after it. key_at gives the key of a row.
std::size_t insert_position(RowOrder order, const SortKey& key, std::size_t count,
                            const std::function<const SortKey&(std::size_t)>& key_at);
