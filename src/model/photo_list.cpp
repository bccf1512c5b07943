#include "model/photo_list.h"

#include <algorithm>
#include <numeric>
#include <utility>

void PhotoList::prepare(Photo& photo) {
  photo.name_hash = HashedName(photo.filename).hash;
  photo.listed_version = 0;
}

void PhotoList::append(Photo photo) {
  prepare(photo);
  rows.push_back(std::move(photo));
  ++structure_changes;
  items_changed.emit(rows.size() - 1, 0, 1);
}

void PhotoList::insert(std::vector<std::pair<std::size_t, Photo>> placed) {
  if (placed.empty()) return;
  const std::size_t old_size = rows.size();
  for (auto& [at, photo] : placed) {
    at = std::min(at, old_size);
    prepare(photo);
  }
  std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // From the back: each old row moves once, to its final place.
  rows.resize(old_size + placed.size());
  std::size_t old_end = old_size, to = rows.size();
  std::vector<std::size_t> landed(placed.size());
  for (std::size_t k = placed.size(); k-- > 0;) {
    const std::size_t at = placed[k].first;
    while (old_end > at) rows[--to] = std::move(rows[--old_end]);
    rows[--to] = std::move(placed[k].second);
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

void PhotoList::remove(std::vector<std::size_t> gone) {
  std::sort(gone.begin(), gone.end());
  gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
  while (!gone.empty() && gone.back() >= rows.size()) gone.pop_back();
  if (gone.empty()) return;
  std::size_t to = gone.front(), next = 0;
  for (std::size_t from = gone.front(); from < rows.size(); ++from) {
    if (next < gone.size() && gone[next] == from) {
      ++next;
      continue;
    }
    rows[to++] = std::move(rows[from]);
  }
  rows.resize(to);
  ++structure_changes;
  // Last to first, in runs: the places before a run are still as they were.
  for (std::size_t k = gone.size(); k > 0;) {
    std::size_t run = 1;
    while (k - run > 0 && gone[k - run - 1] + run == gone[k - 1]) ++run;
    items_changed.emit(gone[k - run], run, 0);
    k -= run;
  }
}

PhotoList::Rows PhotoList::take_all() {
  Rows all = std::move(rows);
  rows.clear();
  ++structure_changes;
  if (!all.empty()) items_changed.emit(0, all.size(), 0);
  return all;
}

void PhotoList::reorder(const std::vector<int>& new_order) {
  const std::size_t n = rows.size();
  if (new_order.size() != n) return;
  std::vector<char> seen(n, 0);
  bool moves = false;
  for (std::size_t i = 0; i < n; ++i) {
    const int from = new_order[i];
    if (from < 0 || static_cast<std::size_t>(from) >= n || seen[static_cast<std::size_t>(from)]) return;
    seen[static_cast<std::size_t>(from)] = 1;
    moves = moves || static_cast<std::size_t>(from) != i;
  }
  if (!moves) return;
  Rows sorted;
  sorted.reserve(n);
  for (const int from : new_order) sorted.push_back(std::move(rows[static_cast<std::size_t>(from)]));
  rows = std::move(sorted);
  ++structure_changes;
  reordered.emit(new_order);
}

void PhotoList::move(std::size_t from, std::size_t before) {
  const std::size_t n = rows.size();
  if (from >= n || before > n || before == from || before == from + 1) return;
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  if (before < from) {
    std::rotate(rows.begin() + static_cast<long>(before), rows.begin() + static_cast<long>(from),
                rows.begin() + static_cast<long>(from) + 1);
    std::rotate(order.begin() + static_cast<long>(before), order.begin() + static_cast<long>(from),
                order.begin() + static_cast<long>(from) + 1);
  } else {
    std::rotate(rows.begin() + static_cast<long>(from), rows.begin() + static_cast<long>(from) + 1,
                rows.begin() + static_cast<long>(before));
    std::rotate(order.begin() + static_cast<long>(from), order.begin() + static_cast<long>(from) + 1,
                order.begin() + static_cast<long>(before));
  }
  ++structure_changes;
  reordered.emit(order);
}

void PhotoList::set_selected(std::size_t row, bool value) {
  if (row >= rows.size() || rows[row].selected == value) return;
  rows[row].selected = value;
  checks_changed.emit(row, 1);
}

void PhotoList::set_all_selected(bool value) {
  for (Photo& photo : rows) photo.selected = value;
  if (!rows.empty()) checks_changed.emit(0, rows.size());
}

void PhotoList::set_thumbnail(std::size_t row, Glib::RefPtr<Gdk::Pixbuf> thumbnail, int box) {
  if (row >= rows.size() || rows[row].thumbnail == thumbnail) return;
  rows[row].thumbnail = std::move(thumbnail);
  rows[row].thumbnail_box = box;
  thumbnails_changed.emit(row, 1);
}

std::optional<std::size_t> PhotoList::find(const std::string& path) const {
  if (by_path_structure != structure_changes) {
    by_path.clear();
    by_path.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) by_path.insert_or_assign(rows[i].path, i);
    by_path_structure = structure_changes;
  }
  const auto it = by_path.find(path);
  if (it == by_path.end()) return std::nullopt;
  return it->second;
}
