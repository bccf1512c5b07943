#include "model/row_order.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string_view>
#include <utility>


void set_frame_number(SortKey& key, const std::string& digits) {
  key.frame = -1;
  key.frame_modulus = 0;
  if (digits.empty() || digits.size() > 9) return;
  key.frame = std::stoi(digits);
  key.frame_modulus = 1;
  for (std::size_t i = 0; i < digits.size(); ++i) key.frame_modulus *= 10;
}

namespace {

// Of two photos shot in one moment, whether a was shot first: a camera's
// frame numbers tell, and across its counter's wrap the high numbers came
// first; photos of two cameras, or without numbers, go by name.
bool shot_first(const SortKey& a, const SortKey& b) {
  if (a.camera == b.camera && a.frame >= 0 && b.frame >= 0 && a.frame != b.frame) {
    const int modulus = std::max(a.frame_modulus, b.frame_modulus);
    const int apart = a.frame > b.frame ? a.frame - b.frame : b.frame - a.frame;
    return apart > modulus / 2 ? a.frame > b.frame : a.frame < b.frame;
  }
  return a.name_key < b.name_key;
}

}  // namespace

bool sorts_before(RowOrder order, const SortKey& a, const SortKey& b) {
  switch (order) {
    case RowOrder::Name: return a.name_key < b.name_key;
    case RowOrder::Oldest: return a.date != b.date ? a.date < b.date : shot_first(a, b);
    case RowOrder::Newest: return a.date != b.date ? a.date > b.date : shot_first(b, a);
    case RowOrder::Manual: break;
  }
  return false;
}

namespace {

constexpr std::size_t key_lookahead = 8;

// Sorts rows by the one part of the key the order compares, copied next to
// the row's place: a comparison then reads no row.
template <typename Part, typename Before>
std::vector<int> sorted_by(const std::vector<const SortKey*>& keys, Part part, Before before) {
  using Value = decltype(part(*keys.front()));
  std::vector<std::pair<Value, int>> parts;
  parts.reserve(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i + key_lookahead < keys.size()) __builtin_prefetch(keys[i + key_lookahead]);
    parts.emplace_back(part(*keys[i]), static_cast<int>(i));
  }
  std::stable_sort(parts.begin(), parts.end(), [&](const auto& a, const auto& b) { return before(a.first, b.first); });
  std::vector<int> new_order;
  new_order.reserve(parts.size());
  for (const auto& p : parts) new_order.push_back(p.second);
  return new_order;
}

// A name's collation key as a sort compares it: its first eight bytes after
// the prefix every key shares, as one number, then the rest. Camera files'
// keys share their first bytes and differ in the next: most comparisons
// read the number alone, and no name on the heap.
struct NamePart {
  std::uint64_t head = 0;
  std::string_view key;  // after the shared prefix; compared only when heads are equal
  bool operator<(const NamePart& o) const { return head != o.head ? head < o.head : key < o.key; }
};

std::vector<int> sorted_by_name(const std::vector<const SortKey*>& keys) {
  const std::string& first = keys.front()->name_key;
  std::size_t common = first.size();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // Each key and its text live apart on the heap: both are asked for
    // ahead, so that their misses overlap.
    if (i + 2 * key_lookahead < keys.size()) __builtin_prefetch(keys[i + 2 * key_lookahead]);
    if (i + key_lookahead < keys.size()) __builtin_prefetch(keys[i + key_lookahead]->name_key.data());
    const std::string& key = keys[i]->name_key;
    const std::size_t most = std::min(common, key.size());
    common = static_cast<std::size_t>(std::mismatch(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(most),
                                                    key.begin())
                                          .first -
                                      first.begin());
  }
  return sorted_by(
      keys,
      [common](const SortKey& k) {
        // Bytes compare unsigned, as strings do, and a key that ends within
        // the head is padded with zeros: heads that differ order their keys.
        NamePart part;
        part.key = std::string_view(k.name_key).substr(common);
        for (std::size_t i = 0; i < 8; ++i)
          part.head = part.head << 8 | (i < part.key.size() ? static_cast<unsigned char>(part.key[i]) : 0u);
        return part;
      },
      std::less<>());
}

}  // namespace

std::vector<int> sorted_order(RowOrder order, const std::vector<const SortKey*>& keys) {
  if (keys.empty() || order == RowOrder::Manual) {
    std::vector<int> same(keys.size());
    std::iota(same.begin(), same.end(), 0);
    return same;
  }
  if (order == RowOrder::Name) return sorted_by_name(keys);
  // The date beside the row's place, the key for the rare photos of one moment.
  struct When {
    long long date;
    const SortKey* key;
  };
  const auto when = [](const SortKey& k) { return When{k.date, &k}; };
  if (order == RowOrder::Oldest)
    return sorted_by(keys, when, [](const When& a, const When& b) {
      return a.date != b.date ? a.date < b.date : shot_first(*a.key, *b.key);
    });
  return sorted_by(keys, when, [](const When& a, const When& b) {
    return a.date != b.date ? a.date > b.date : shot_first(*b.key, *a.key);
  });
}

std::size_t insert_position(RowOrder order, const SortKey& key, std::size_t count,
                            const std::function<const SortKey&(std::size_t)>& key_at) {
  if (order == RowOrder::Manual) return count;
  std::size_t low = 0, high = count;
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (sorts_before(order, key, key_at(mid)))
      high = mid;
    else
      low = mid + 1;
  }
  return low;
}
