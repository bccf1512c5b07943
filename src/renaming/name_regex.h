#pragma once

#include <memory>
#include <optional>
#include <string>

typedef struct _GRegex GRegex;

// Find and replace by a regular expression (GLib's, on PCRE2), with groups
// in the replacement (\1, \2, \g<name>). Compiled once per rule; matching
// is safe from any thread.
class NameRegex {
public:
  NameRegex(const std::string& pattern, const std::string& replacement, bool replace_all);
  ~NameRegex();
  NameRegex(const NameRegex&) = delete;
  NameRegex& operator=(const NameRegex&) = delete;

  // Why the expression or its replacement cannot be used, in plain words;
  // empty when they can.
  const std::string& error() const { return why; }
  // name with its first match replaced, or every one; name itself when
  // nothing matches; none when the library cut the match off, as it does
  // for an expression that backtracks without end.
  std::optional<std::string> apply(const std::string& name) const;

private:
  GRegex* regex = nullptr;
  std::string replacement, why;
  bool all;
};
