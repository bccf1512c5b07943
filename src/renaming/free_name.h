#pragma once

#include <chrono>
#include <optional>
#include <string>

// A name is taken when the folder holds an entry of that name (of any kind)
// that is not the image's own current name, also under another letter case.
bool name_taken(const std::string& folder, const std::string& candidate, const std::string& current);

// Candidates for one image: the wanted name, then stem_1.ext, stem_2.ext...
// Each call to next() looks at the folder as it is at that moment and
// returns the first free candidate after the previous one. The whole search
// is bounded in candidates and in time, so that a file system that calls
// every name taken cannot hold the window: past the bound, next() gives up.
class FreeNameSearch {
public:
  static constexpr int max_candidates = 256;
  static constexpr std::chrono::milliseconds max_time{300};

  FreeNameSearch(std::string folder, std::string wanted, std::string current);
  std::optional<std::string> next();

private:
  std::string folder;
  std::string wanted;
  std::string current;
  long long k = 0;  // 0: the wanted name itself
  int looked = 0;
  std::chrono::steady_clock::time_point deadline;
};
