/*
 * Keeps the photos in numbered slots, with their labels at the same index, and the visible rows as
 * a list of slot numbers. Sorting and moving change only that list; a removed photo's slot is
 * emptied and reused by a later one. Listeners are told before slots change and again once rows
 * have changed. Two counters, one for slots and one for rows, tell find which of its look-up
 * tables is out of date.
 */
#include "model/photo_list.h"

#include <algorithm>
#include <numeric>
#include <utility>

// The hash and the remembered folder look-up both depend on the filename, so they are renewed for
// each photo that enters; version 0 is that of a photo not yet looked up.
void PhotoList::prepare(Photo& photo) {
  photo.name_hash = HashedName(photo.filename).hash;
  photo.listed_version = 0;
}

// Called before the first slot or label is touched, so that a listener still finds the old
// contents.
void PhotoList::slots_change() {
  slots_changing.emit();
  ++slot_changes;
}

void PhotoList::set_clock_offsets(const std::vector<long long>& offset_ms) {
  // A plan apart reads the dates; the slots stay, and so do the paths' look-ups.
  slots_changing.emit();
  for (Photo& photo : slots)
    photo.key.date = photo.shot + (photo.camera_index < offset_ms.size() ? offset_ms[photo.camera_index] : 0);
}

// Returns a slot, not a row. Slots and labels grow together, which keeps one index good for both.
std::uint32_t PhotoList::place(Photo photo) {
  if (!free_slots.empty()) {
    const std::uint32_t slot = free_slots.back();
    free_slots.pop_back();
    slots[slot] = std::move(photo);
    labels[slot] = PhotoLabel();
    return slot;
  }
  slots.push_back(std::move(photo));
  labels.emplace_back();
  return static_cast<std::uint32_t>(slots.size() - 1);
}

void PhotoList::append(Photo photo) {
  slots_change();
  prepare(photo);
  order.push_back(place(std::move(photo)));
  ++structure_changes;
  // The signal carries the position, the number removed and the number added.
  items_changed.emit(order.size() - 1, 0, 1);
}

// Places are counted in the list as it was before the call, and those past its end mean the end.
// With rows A B C, adding X and Y at 1 and Z at 3 gives A X Y B C Z, announced as two rows at 1
// and one at 5.
void PhotoList::insert(std::vector<std::pair<std::size_t, Photo>> placed) {
  if (placed.empty()) return;
  slots_change();
  const std::size_t old_size = order.size();
  for (auto& [where, photo] : placed) {
    where = std::min(where, old_size);
    prepare(photo);
  }
  // Stable, so that photos meant for the same place keep the order they were given in.
  std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // From the back: each old place moves once, to its final place.
  order.resize(old_size + placed.size());
  std::size_t old_end = old_size, to = order.size();
  std::vector<std::size_t> landed(placed.size());
  for (std::size_t k = placed.size(); k-- > 0;) {
    const std::size_t where = placed[k].first;
    while (old_end > where) order[--to] = order[--old_end];
    order[--to] = place(std::move(placed[k].second));
    landed[k] = to;
  }
  ++structure_changes;
  // Announced in runs of neighbours, first to last, each at its final
  // place: what comes before it is already there.
  for (std::size_t k = 0; k < landed.size();) {
    std::size_t run = 1;
    while (k + run < landed.size() && landed[k + run] == landed[k] + run) ++run;
    items_changed.emit(landed[k], 0, run);
    k += run;
  }
}

// Rows may come in any order; repeated ones and those past the end are dropped. Removing 1, 2 and
// 4 from five rows closes the gaps in one pass, then announces one row at 4 and two at 1.
void PhotoList::remove(std::vector<std::size_t> gone) {
  std::sort(gone.begin(), gone.end());
  gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
  while (!gone.empty() && gone.back() >= order.size()) gone.pop_back();
  if (gone.empty()) return;
  slots_change();
  std::size_t to = gone.front(), next = 0;
  for (std::size_t from = gone.front(); from < order.size(); ++from) {
    if (next < gone.size() && gone[next] == from) {
      ++next;
      // Its texts and thumbnail go now; the slot waits for the next photo.
      slots[order[from]] = Photo();
      labels[order[from]] = PhotoLabel();
      free_slots.push_back(order[from]);
      continue;
    }
    order[to++] = order[from];
  }
  order.resize(to);
  ++structure_changes;
  // Last to first, in runs: the places before a run are still as they were.
  for (std::size_t k = gone.size(); k > 0;) {
    std::size_t run = 1;
    while (k - run > 0 && gone[k - run - 1] + run == gone[k - 1]) ++run;
    items_changed.emit(gone[k - run], run, 0);
    k -= run;
  }
}

// Hands the photos over in row order and leaves out the free slots. Slot numbers held from before
// mean nothing afterwards.
PhotoList::Rows PhotoList::take_all() {
  slots_change();
  Rows all;
  all.reserve(order.size());
  for (const std::uint32_t slot : order) all.push_back(std::move(slots[slot]));
  slots.clear();
  labels.clear();
  order.clear();
  free_slots.clear();
  ++structure_changes;
  if (!all.empty()) items_changed.emit(0, all.size(), 0);
  return all;
}

// Entry i names the present row that goes to place i: {2, 0, 1} turns A B C into C A B.
void PhotoList::reorder(const std::vector<int>& new_order) {
  const std::size_t n = order.size();
  if (new_order.size() != n) return;
  std::vector<char> seen(n, 0);
  bool moves = false;
  for (std::size_t i = 0; i < n; ++i) {
    const int from = new_order[i];
    // With n entries, all in range and none repeated, each row appears exactly once. Anything else
    // is refused before the order is touched.
    if (from < 0 || static_cast<std::size_t>(from) >= n || seen[static_cast<std::size_t>(from)]) return;
    seen[static_cast<std::size_t>(from)] = 1;
    moves = moves || static_cast<std::size_t>(from) != i;
  }
  if (!moves) return;
  std::vector<std::uint32_t> sorted(n);
  for (std::size_t i = 0; i < n; ++i) sorted[i] = order[static_cast<std::size_t>(new_order[i])];
  order = std::move(sorted);
  ++structure_changes;
  reordered.emit(new_order);
}

// The target is a gap in the present numbering, so the gaps on either side of the row change
// nothing. Moving row 0 before 3 turns A B C D into B C A D.
void PhotoList::move(std::size_t from, std::size_t before) {
  const std::size_t n = order.size();
  if (from >= n || before > n || before == from || before == from + 1) return;
  std::vector<int> moved(n);
  std::iota(moved.begin(), moved.end(), 0);
  const auto rotate = [&](auto& v) {
    if (before < from)
      std::rotate(v.begin() + static_cast<long>(before), v.begin() + static_cast<long>(from),
                  v.begin() + static_cast<long>(from) + 1);
    else
      std::rotate(v.begin() + static_cast<long>(from), v.begin() + static_cast<long>(from) + 1,
                  v.begin() + static_cast<long>(before));
  };
  rotate(order);
  // The same rotation of 0, 1, 2... yields the list that listeners also get from reorder.
  rotate(moved);
  ++structure_changes;
  reordered.emit(moved);
}

void PhotoList::set_selected(std::size_t row, bool value) {
  if (row >= order.size() || at(row).selected == value) return;
  at(row).selected = value;
  checks_changed.emit(row, 1);
}

void PhotoList::set_all_selected(bool value) {
  // Slot by slot, one after another: a free slot's box is never read.
  for (Photo& photo : slots) photo.selected = value;
  if (!order.empty()) checks_changed.emit(0, order.size());
}

// Indexed by slot, not by row. A different size means the labels were made for other slots, and
// nothing changes; on success the caller is left holding the old labels.
bool PhotoList::relabel(std::vector<PhotoLabel>& by_slot) {
  if (by_slot.size() != labels.size()) return false;
  labels.swap(by_slot);
  if (!order.empty()) labels_changed.emit(0, order.size());
  return true;
}

void PhotoList::set_thumbnail(std::size_t row, Glib::RefPtr<Gdk::Pixbuf> thumbnail, int box) {
  if (row >= order.size() || at(row).thumbnail == thumbnail) return;
  at(row).thumbnail = std::move(thumbnail);
  at(row).thumbnail_box = box;
  thumbnails_changed.emit(row, 1);
}

// Goes from path to slot, then from slot to row. A sort makes only the second table stale, so the
// paths need not be hashed again. Both are rebuilt inside a const method, so concurrent calls need
// a lock.
std::optional<std::size_t> PhotoList::find(const std::string& path) const {
  if (slot_by_path_changes != slot_changes) {
    slot_by_path.clear();
    slot_by_path.reserve(order.size());
    for (const std::uint32_t slot : order) slot_by_path.insert_or_assign(slots[slot].path, slot);
    slot_by_path_changes = slot_changes;
  }
  const auto it = slot_by_path.find(path);
  if (it == slot_by_path.end()) return std::nullopt;
  if (row_of_slot_structure != structure_changes) {
    // Free slots keep 0 here, which is not read: the path table holds only slots that have a row.
    row_of_slot.assign(slots.size(), 0);
    for (std::size_t i = 0; i < order.size(); ++i) row_of_slot[order[i]] = static_cast<std::uint32_t>(i);
    row_of_slot_structure = structure_changes;
  }
  return row_of_slot[it->second];
}
