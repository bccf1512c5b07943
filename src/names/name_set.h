#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

// A name with its hash worked out once: a plan looks each name up in
// several tables, and hashing it anew for each was most of its cost.
struct HashedName {
  std::string_view name;
  std::size_t hash;
  explicit HashedName(std::string_view n) : name(n), hash(std::hash<std::string_view>{}(n)) {}
  HashedName(std::string_view n, std::size_t known_hash) : name(n), hash(known_hash) {}
};

struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  std::size_t operator()(const HashedName& name) const { return name.hash; }
};

struct NameEqual {
  using is_transparent = void;
  static std::string_view view(std::string_view name) { return name; }
  static std::string_view view(const HashedName& name) { return name.name; }
  template <typename A, typename B>
  bool operator()(const A& a, const B& b) const {
    return view(a) == view(b);
  }
};

// File names, looked up by a HashedName without hashing again.
using NameSet = std::unordered_set<std::string, NameHash, NameEqual>;

// A folder's names, with a version that changes whenever they do: what a
// row worked out from them (is its name listed?) holds until then. A
// small filter of their hashes answers most look-ups of names the folder
// does not hold without touching the table, whose nodes are scattered
// over the heap: a plan looks up every new name.
class FolderNames {
public:
  FolderNames() = default;
  FolderNames(NameSet names) : set(std::move(names)) { make_filter(); }
  FolderNames(std::initializer_list<std::string> names) : FolderNames(NameSet(names)) {}
  FolderNames(FolderNames&& other) noexcept { *this = std::move(other); }
  FolderNames& operator=(FolderNames&& other) noexcept {
    set = std::move(other.set);
    filter = std::move(other.filter);
    filter_mask = other.filter_mask;
    version_ = other.version_;
    other.clear();
    return *this;
  }
  FolderNames(const FolderNames&) = delete;
  FolderNames& operator=(const FolderNames&) = delete;

  void clear();
  bool contains(const HashedName& name) const {
    return (filter.empty() || may_hold(name.hash)) && set.contains(name);
  }
  bool contains(std::string_view name) const { return contains(HashedName(name)); }
  // Asks for the filter's words a look-up of the hash reads first.
  void prefetch(std::size_t hash) const {
    if (filter.empty()) return;
    __builtin_prefetch(&filter[probe(hash, 0) / 64]);
    __builtin_prefetch(&filter[probe(hash, 1) / 64]);
  }
  std::uint64_t version() const { return version_; }

private:
  // Never 0, never the same for two sets of names in one run.
  static std::uint64_t next_version();
  void make_filter();
  // The filter's two bits for a hash.
  std::size_t probe(std::size_t hash, int which) const {
    return (which == 0 ? hash : (hash >> 32) ^ (hash >> 7)) & filter_mask;
  }
  bool has_bit(std::size_t bit) const { return filter[bit / 64] >> (bit % 64) & 1; }
  bool may_hold(std::size_t hash) const { return has_bit(probe(hash, 0)) && has_bit(probe(hash, 1)); }

  NameSet set;
  std::vector<std::uint64_t> filter;  // two bits a name, sixteen bits a name or more
  std::size_t filter_mask = 0;
  std::uint64_t version_ = next_version();
};
