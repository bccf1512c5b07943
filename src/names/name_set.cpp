#include "names/name_set.h"

#include <atomic>

std::uint64_t FolderNames::next_version() {
  // Sets are made on the loader's threads too.
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

void FolderNames::clear() {
  set.clear();
  filter.clear();
  filter_mask = 0;
  version_ = next_version();
}

void FolderNames::make_filter() {
  filter.clear();
  filter_mask = 0;
  if (set.empty()) return;
  // About 1% of the names not held pass two probes at sixteen bits a name.
  std::size_t bits = 64;
  while (bits < set.size() * 16) bits *= 2;
  filter.assign(bits / 64, 0);
  filter_mask = bits - 1;
  for (const std::string& name : set) {
    const std::size_t hash = HashedName(name).hash;
    for (int which : {0, 1}) filter[probe(hash, which) / 64] |= std::uint64_t{1} << (probe(hash, which) % 64);
  }
}
