/*
 * Probes a folder for names an image could take; each answer holds only for the moment of the
 * look.
 */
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
  // lstat does not follow links, so a dangling link still holds its name.
  if (::lstat(path.c_str(), &st) != 0) return false;
  return !is_case_alias(folder, candidate, current);
}

FreeNameSearch::FreeNameSearch(std::string f, std::string w, std::string c)
    : folder(std::move(f)), wanted(std::move(w)), current(std::move(c)),
      deadline(std::chrono::steady_clock::now() + max_time) {}

std::optional<std::string> FreeNameSearch::next() {
  const std::string stem = stem_of(wanted), extension = extension_of(wanted);
  // Both bounds span the object's life: the deadline runs from construction and looked is not
  // reset between calls.
  while (looked < max_candidates && std::chrono::steady_clock::now() < deadline) {
    std::string candidate = k == 0 ? wanted : stem + "_" + std::to_string(k) + extension;
    // Advanced before the check, so the next call starts after a name already returned.
    ++k;
    ++looked;
    if (!name_taken(folder, candidate, current)) return candidate;
  }
  return std::nullopt;
}
