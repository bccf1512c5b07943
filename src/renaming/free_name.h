#pragma once

#include <string>

// A name is taken when the folder holds an entry of that name (of any kind)
// that is not the image's own current name, also under another letter case.
bool name_taken(const std::string& folder, const std::string& candidate, const std::string& current);

// Candidates for one image: the wanted name, then stem_1.ext, stem_2.ext...
// Each call to next() looks at the folder as it is at that moment and
// returns the first free candidate after the previous one.
class FreeNameSearch {
public:
  FreeNameSearch(std::string folder, std::string wanted, std::string current);
  std::string next();

private:
  std::string folder;
  std::string wanted;
  std::string current;
  long long k = 0;  // 0: the wanted name itself
};
