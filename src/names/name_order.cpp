/*
 * Sorts paths by a GLib collation key worked out once per path, not at each comparison.
 */
#include "names/name_order.h"

#include <algorithm>
#include <utility>

#include <glib.h>

std::string name_sort_key(const std::string& filename) {
  gchar* key = g_utf8_collate_key_for_filename(filename.c_str(), static_cast<gssize>(filename.size()));
  // The key is GLib's allocation: it is copied, then freed.
  std::string out = key ? key : "";
  g_free(key);
  return out;
}

void sort_by_name(std::vector<std::filesystem::path>& paths) {
  std::vector<std::pair<std::string, std::size_t>> keys;
  keys.reserve(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) keys.emplace_back(name_sort_key(paths[i].filename().string()), i);
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::filesystem::path> sorted;
  sorted.reserve(paths.size());
  // Each index occurs once in keys, so no path is moved from twice.
  for (const auto& k : keys) sorted.push_back(std::move(paths[k.second]));
  paths = std::move(sorted);
}
