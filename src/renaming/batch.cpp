#include "renaming/batch.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <unordered_set>

#include "renaming/free_name.h"
#include "renaming/label_markup.h"
#include "renaming/name_plan.h"
#include "renaming/rename_file.h"

namespace {

std::string quoted(const std::string& name) { return "\u201c" + display_text(name) + "\u201d"; }

std::string file_name(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

}  // namespace

namespace {

std::unordered_set<std::string> entry_names(const std::string& folder) {
  std::unordered_set<std::string> names;
  if (DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str())) {
    while (const dirent* e = ::readdir(dir)) names.insert(e->d_name);
    ::closedir(dir);
  }
  return names;
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

// A hidden name of the folder that no entry has: where a file waits while
// the name it goes to is still held by another file of the same batch.
int move_to_temporary(const std::string& from, std::string& temp) {
  const std::filesystem::path folder = std::filesystem::path(from).parent_path();
  static unsigned long counter = 0;
  int error = EEXIST;
  for (int attempt = 0; attempt < 200 && error == EEXIST; ++attempt) {
    temp = (folder / (".quillmark-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp")).string();
    if (exists(temp)) continue;
    error = rename_no_replace(from, temp);
  }
  return error;
}

struct Move {
  std::string from, to;
};

struct MoveRun {
  std::vector<RenameAction> done;
  std::vector<Move> failed;
  int failures = 0;
  std::string first_failure;
};

void note_failure(MoveRun& run, const Move& m, int error) {
  run.failed.push_back(m);
  if (run.failures++ > 0) return;
  const std::string reason =
      error == EEXIST ? "the name " + quoted(file_name(m.to)) + " is taken" : failure_reason(error);
  run.first_failure = quoted(file_name(m.from)) + ": " + reason;
}

// Carries out moves between names of one folder so that each reaches its
// target even where the target is still held by another move's source
// (swaps, cycles, chains): such a file waits under a temporary name first.
// Nothing is ever overwritten. With suffixes, a target taken by anything
// else gets the next free "_k" name; without, that move fails.
MoveRun run_moves(const std::vector<Move>& moves, bool suffixes,
                  const std::function<void(const std::string&)>& before_rename) {
  MoveRun run;
  std::unordered_set<std::string> waiting;  // sources not moved yet
  for (const Move& m : moves) waiting.insert(m.from);
  const auto finish = [&](const std::string& from, const Move& m) {
    std::string target = m.to;
    FreeNameSearch search(std::filesystem::path(m.to).parent_path().string(), file_name(m.to), "");
    // Each EEXIST is a name another program took meanwhile; a file system
    // that answers it for every name must not hang the window.
    for (int attempt = 0; attempt < 200; ++attempt) {
      if (before_rename) before_rename(target);
      const int error = move_file(from, target);
      if (error == 0) {
        run.done.push_back({m.from, target});
        return true;
      }
      if (error != EEXIST || !suffixes) {
        note_failure(run, m, error);
        return false;
      }
      target = (std::filesystem::path(m.to).parent_path() / search.next()).string();
    }
    note_failure(run, m, EEXIST);
    return false;
  };
  std::vector<std::pair<std::string, Move>> parked;
  for (const Move& m : moves) {
    if (m.from == m.to) continue;
    if (waiting.count(m.to)) {
      std::string temp;
      const int error = move_to_temporary(m.from, temp);
      if (error != 0) {
        note_failure(run, m, error);
        continue;
      }
      waiting.erase(m.from);
      parked.emplace_back(temp, m);
      continue;
    }
    if (finish(m.from, m)) waiting.erase(m.from);
  }
  for (const auto& [temp, m] : parked) {
    if (finish(temp, m)) continue;
    // The file goes back to its own name, or stays recorded where it is.
    if (move_file(temp, m.from) != 0) run.done.push_back({m.from, temp});
  }
  return run;
}

}  // namespace

BatchOutcome rename_batch(const std::vector<BatchRow>& rows, const NamingSettings& settings,
                          const std::function<void(const std::string&)>& before_rename) {
  BatchOutcome outcome;
  if (rows.empty()) return outcome;
  NamingRule rule(settings);
  std::vector<PlanRow> plan_rows;
  plan_rows.reserve(rows.size());
  for (const BatchRow& row : rows)
    plan_rows.push_back({row.filename, rule.next_name(row.filename, row.selected, row.facts), row.selected});
  const std::string folder = std::filesystem::path(rows.front().path).parent_path().string();
  const std::vector<PlannedName> names = plan_names(plan_rows, entry_names(folder));
  std::vector<Move> moves;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (names[i].name != rows[i].filename)
      moves.push_back({rows[i].path, (std::filesystem::path(rows[i].path).parent_path() / names[i].name).string()});
  MoveRun run = run_moves(moves, true, before_rename);
  outcome.step.actions = std::move(run.done);
  outcome.failures = run.failures;
  outcome.first_failure = std::move(run.first_failure);
  return outcome;
}

UndoOutcome undo_renames(const UndoStep& step) {
  UndoOutcome outcome;
  std::vector<Move> moves;
  for (auto it = step.actions.rbegin(); it != step.actions.rend(); ++it) {
    struct stat st {};
    if (::lstat(it->new_path.c_str(), &st) != 0 && errno == ENOENT) continue;
    moves.push_back({it->new_path, it->old_path});
  }
  MoveRun run = run_moves(moves, false, {});
  for (auto it = run.failed.rbegin(); it != run.failed.rend(); ++it)
    outcome.kept.actions.push_back({it->to, it->from});
  outcome.failures = run.failures;
  outcome.first_failure = std::move(run.first_failure);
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
