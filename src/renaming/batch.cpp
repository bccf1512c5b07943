#include "renaming/batch.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "renaming/free_name.h"
#include "renaming/label_markup.h"
#include "renaming/rename_file.h"

namespace {

std::string quoted(const std::string& name) { return "\u201c" + display_text(name) + "\u201d"; }

std::string file_name(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

}  // namespace

BatchOutcome rename_batch(const std::vector<BatchRow>& rows, const NamingSettings& settings,
                          const std::function<void(const std::string&)>& before_rename) {
  BatchOutcome outcome;
  NamingRule rule(settings);
  for (const BatchRow& row : rows) {
    if (!row.selected) continue;
    const std::string wanted = rule.next_name(row.filename, true, row.facts);
    const std::string folder = std::filesystem::path(row.path).parent_path().string();
    FreeNameSearch search(folder, wanted, row.filename);
    // Each EEXIST is a name another program took meanwhile; a file system
    // that answers it for every name must not hang the window.
    for (int attempt = 0;; ++attempt) {
      if (attempt == 10000) {
        if (outcome.failures++ == 0)
          outcome.first_failure = quoted(row.filename) + ": " + failure_reason(EEXIST);
        break;
      }
      const std::string candidate = search.next();
      if (candidate == row.filename) break;
      const std::string target = (std::filesystem::path(folder) / candidate).string();
      if (before_rename) before_rename(target);
      const int error = move_file(row.path, target);
      if (error == 0) {
        outcome.step.actions.push_back({row.path, target});
        break;
      }
      // Another program took the name since the search: try the next one.
      if (error == EEXIST) continue;
      if (outcome.failures++ == 0)
        outcome.first_failure = quoted(row.filename) + ": " + failure_reason(error);
      break;
    }
  }
  return outcome;
}

UndoOutcome undo_renames(const UndoStep& step) {
  UndoOutcome outcome;
  std::vector<RenameAction> kept;
  for (auto it = step.actions.rbegin(); it != step.actions.rend(); ++it) {
    struct stat st {};
    if (::lstat(it->new_path.c_str(), &st) != 0 && errno == ENOENT) continue;
    const int error = move_file(it->new_path, it->old_path);
    if (error == 0) continue;
    kept.insert(kept.begin(), *it);
    std::string reason = error == EEXIST ? "its old name " + quoted(file_name(it->old_path)) + " is taken"
                                         : failure_reason(error);
    // The walk runs backwards, so the last failure met is the first in order.
    outcome.first_failure = quoted(file_name(it->new_path)) + ": " + reason;
    ++outcome.failures;
  }
  outcome.kept.actions = std::move(kept);
  return outcome;
}

std::string batch_failure_text(int failures, const std::string& first_failure) {
  return std::to_string(failures) + (failures == 1 ? " image" : " images") +
         " could not be renamed. " + first_failure + ".";
}

std::string undo_failure_text(int failures, const std::string& first_failure) {
  return std::to_string(failures) + (failures == 1 ? " file" : " files") +
         " could not be moved back. " + first_failure + ".";
}
