#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

// A name with its hash worked out once: a plan looks each name up in
// several tables, and hashing it anew for each was most of its cost.
struct HashedName {
  std::string_view name;
  std::size_t hash;
  explicit HashedName(std::string_view n) : name(n), hash(std::hash<std::string_view>{}(n)) {}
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
