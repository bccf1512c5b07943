/*
 * Orders rows by keys made beforehand; one comparison serves both the full sort and the binary
 * search that places a single row.
 */
#include "loading/row_order.h"

#include <algorithm>
#include <numeric>

#include <glib.h>

std::string name_sort_key(const std::string& filename) {
  gchar* key = g_utf8_collate_key(filename.c_str(), static_cast<gssize>(filename.size()));
  std::string out = key ? key : "";
  g_free(key);
  return out;
}

bool sorts_before(RowOrder order, const SortKey& a, const SortKey& b) {
  switch (order) {
    case RowOrder::Name: return a.name_key < b.name_key;
    case RowOrder::Oldest: return a.date < b.date;
    case RowOrder::Newest: return a.date > b.date;
    case RowOrder::Manual: break;
  }
  // Manual calls every pair equal, so the stable sort moves nothing.
  return false;
}

// The result maps new place to old: dates 30, 10, 20 under Oldest give 1, 2, 0.
std::vector<int> sorted_order(RowOrder order, const std::vector<const SortKey*>& keys) {
  std::vector<int> new_order(keys.size());
  std::iota(new_order.begin(), new_order.end(), 0);
  std::stable_sort(new_order.begin(), new_order.end(), [&](int a, int b) {
    return sorts_before(order, *keys[static_cast<std::size_t>(a)], *keys[static_cast<std::size_t>(b)]);
  });
  return new_order;
}

std::size_t insert_position(RowOrder order, const SortKey& key, std::size_t count,
                            const std::function<const SortKey&(std::size_t)>& key_at) {
  if (order == RowOrder::Manual) return count;
  std::size_t low = 0, high = count;
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    // Needs rows already in this order. Equal keys search rightwards, so a row lands after its
    // equals: date 5 among 3, 5, 5, 8 under Oldest gets 3.
    if (sorts_before(order, key, key_at(mid)))
      high = mid;
    else
      low = mid + 1;
  }
  return low;
}
