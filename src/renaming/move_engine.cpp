#include "renaming/move_engine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <unordered_set>

#include "names/display_text.h"
#include "names/i18n.h"
#include "renaming/free_name.h"
#include "renaming/rename_file.h"

namespace fs = std::filesystem;

std::string quoted_name(const std::string& name) { return "\u201c" + display_text(name) + "\u201d"; }

namespace {

std::string file_name(const std::string& path) { return fs::path(path).filename().string(); }

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

// A hidden name of the folder that no entry has: where a file waits while
// the name it goes to is still held by another file of the same batch.
int move_to_temporary(const std::string& from, const FileIdentity& id, std::string& temp) {
  const fs::path folder = fs::path(from).parent_path();
  static unsigned long counter = 0;
  int error = EEXIST;
  for (int attempt = 0; attempt < 200 && error == EEXIST; ++attempt) {
    temp = (folder / (".quillmark-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp")).string();
    if (exists(temp)) continue;
    error = checked_rename(from, temp, &id);
  }
  return error;
}

std::string reason_for(const Move& m, int error) {
  if (error == EEXIST) return fill(_("the name %1 is taken"), {quoted_name(file_name(m.to))});
  if (error == ENOENT) {
    const std::string folder = fs::path(m.to).parent_path().string();
    if (!exists(folder)) return fill(_("the folder %1 is not there any more"), {quoted_name(folder)});
    if (!exists(m.from)) return _("the file is not there any more");
  }
  return failure_reason(error);
}

// now: where the file is after the failure.
void note_failure(MoveRun& run, const Move& m, const std::string& reason, const std::string& now) {
  run.failed.push_back(m);
  if (now != m.from) run.done.push_back({m.from, now, m.id, m.index});
  if (run.failures++ > 0) return;
  run.first_failure = quoted_name(file_name(m.from)) + ": " + reason;
  if (now != m.from) run.first_failure += fill(_("; it is now %1"), {quoted_name(file_name(now))});
}

}  // namespace

MoveRun run_moves(const std::vector<Move>& moves, bool suffixes, BatchLog* log,
                  const std::function<void(const std::string&)>& before_rename) {
  MoveRun run;
  const auto logged = [&](const Move& m, const std::string& now) {
    if (log) log->moved(m.index, file_name(now));
  };
  std::unordered_set<std::string> waiting;  // sources not moved yet
  for (const Move& m : moves) waiting.insert(m.from);
  // Moves the file from where it is (m.from or a temporary name) to m.to or
  // the first free name after it. False: it is still at from.
  const auto finish = [&](const std::string& from, const Move& m, int& error) {
    std::string target = m.to;
    FreeNameSearch search(fs::path(m.to).parent_path().string(), file_name(m.to), "");
    for (;;) {
      if (before_rename) before_rename(target);
      const MoveResult moved = move_file(from, target, &m.id);
      error = moved.error;
      if (moved.now != from) logged(m, moved.now);
      if (error == 0) {
        run.done.push_back({m.from, target, m.id, m.index});
        return true;
      }
      if (moved.now != from) {  // stranded on the way: record it where it is
        note_failure(run, m, reason_for(m, error), moved.now);
        return true;
      }
      if (error != EEXIST || !suffixes) return false;
      // Each EEXIST is a name another program took meanwhile, or a file
      // system that answers it for every name: the search is bounded.
      std::optional<std::string> next = search.next();
      if (!next) {
        error = -1;
        return false;
      }
      target = (fs::path(m.to).parent_path() / *next).string();
    }
  };
  const auto fail = [&](const Move& m, int error, const std::string& now) {
    note_failure(run, m,
                 error == -1 ? fill(_("no free name was found for %1"), {quoted_name(file_name(m.to))})
                             : reason_for(m, error),
                 now);
  };
  std::vector<std::pair<std::string, Move>> parked;
  for (const Move& m : moves) {
    if (m.from == m.to) continue;
    if (waiting.count(m.to)) {
      std::string temp;
      const int error = move_to_temporary(m.from, m.id, temp);
      if (error != 0) {
        fail(m, error, m.from);
        continue;
      }
      logged(m, temp);
      waiting.erase(m.from);
      parked.emplace_back(temp, m);
      continue;
    }
    int error = 0;
    if (finish(m.from, m, error))
      waiting.erase(m.from);
    else
      fail(m, error, m.from);
  }
  for (const auto& [temp, m] : parked) {
    int error = 0;
    if (finish(temp, m, error)) continue;
    // The file goes back to its own name, or stays recorded where it is.
    const MoveResult back = move_file(temp, m.from, &m.id);
    if (back.now != temp) logged(m, back.now);
    fail(m, error, back.now);
  }
  return run;
}
