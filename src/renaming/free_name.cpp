#include "renaming/free_name.h"

#include <sys/stat.h>

#include <filesystem>
#include <utility>

#include "renaming/naming_rule.h"
#include "renaming/rename_file.h"

bool name_taken(const std::string& folder, const std::string& candidate, const std::string& current) {
  if (candidate == current) return false;
  struct stat st {};
  const std::string path = (std::filesystem::path(folder) / candidate).string();
  if (::lstat(path.c_str(), &st) != 0) return false;
  return !is_case_alias(folder, candidate, current);
}

FreeNameSearch::FreeNameSearch(std::string f, std::string w, std::string c)
    : folder(std::move(f)), wanted(std::move(w)), current(std::move(c)) {}

std::string FreeNameSearch::next() {
  const std::string stem = stem_of(wanted), extension = extension_of(wanted);
  // A file system that calls every name taken must not hang us: past the
  // bound the candidate is handed back, and the no-replace rename refuses it.
  for (int looked = 0;; ++k, ++looked) {
    std::string candidate = k == 0 ? wanted : stem + "_" + std::to_string(k) + extension;
    if (looked == 1000 || !name_taken(folder, candidate, current)) {
      ++k;
      return candidate;
    }
  }
}
