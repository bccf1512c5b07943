#include "renaming/move_engine.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <unordered_set>

#include "names/companions.h"
#include "names/display_text.h"
#include "names/i18n.h"
#include "renaming/free_name.h"
#include "renaming/rename_file.h"

namespace fs = std::filesystem;

std::string quoted_name(const std::string& name) { return "\u201c" + display_text(name) + "\u201d"; }

namespace {

// -1 stands for a search that found no free name.
constexpr int no_free_name = -1;

std::string file_name(const std::string& path) { return fs::path(path).filename().string(); }
std::string folder_of_path(const std::string& path) { return fs::path(path).parent_path().string(); }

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
  if (error == no_free_name) return fill(_("no free name was found for %1"), {quoted_name(file_name(m.to))});
  if (error == EEXIST) return fill(_("the name %1 is taken"), {quoted_name(file_name(m.to))});
  if (error == ENOENT) {
    const std::string folder = folder_of_path(m.to);
    if (!exists(folder)) return fill(_("the folder %1 is not there any more"), {quoted_name(folder)});
    if (!exists(m.from)) return _("the file is not there any more");
  }
  return failure_reason(error);
}

class GroupMover {
public:
  GroupMover(MoveRun& run, bool suffixes, BatchLog* log, const std::function<void(const std::string&)>& before)
      : run(run), suffixes(suffixes), log(log), before_rename(before) {}

  // Moves each member from where[i] to its name, all or none. 0, or the
  // error of the member at failed_at; where[i] is then each member's place.
  int finish(const MoveGroup& group, std::vector<std::string>& where, std::size_t& failed_at) {
    std::vector<std::string> targets;
    for (const Move& m : group) targets.push_back(m.to);
    const std::string folder = folder_of_path(group.front().to);
    FreeNameSearch search(folder, file_name(group.front().to), "");
    for (;;) {
      const std::vector<std::string> start = where;
      std::vector<std::size_t> moved;
      int error = 0;
      for (std::size_t i = 0; i < group.size() && error == 0; ++i) {
        if (where[i] == targets[i]) continue;
        if (before_rename) before_rename(targets[i]);
        error = step(group[i], where[i], targets[i]);
        if (error == 0)
          moved.push_back(i);
        else
          failed_at = i;
      }
      if (error == 0) {
        for (std::size_t i = 0; i < group.size(); ++i)
          if (targets[i] != group[i].from) run.done.push_back({group[i].from, targets[i], group[i].id, group[i].index});
        ++run.groups_done;
        return 0;
      }
      // Stranded on the way (a case-only rename's temporary name): it goes
      // back with the members already moved.
      if (where[failed_at] != start[failed_at]) moved.push_back(failed_at);
      for (auto it = moved.rbegin(); it != moved.rend(); ++it) step(group[*it], where[*it], start[*it]);
      if (error != EEXIST || !suffixes || where != start) return error;
      // Each EEXIST is a name another program took meanwhile, or a file
      // system that answers it for every name: the search is bounded.
      if (!next_free(group, search, folder, targets)) return no_free_name;
    }
  }

  // Moves the file from where it is towards target; where follows it.
  int step(const Move& m, std::string& where, const std::string& target) {
    const MoveResult moved = move_file(where, target, &m.id);
    if (moved.now != where) {
      where = moved.now;
      if (log) log->moved(m.index, file_name(where));
    }
    return moved.error;
  }

  // Parks every member under a temporary name, or none.
  int park(const MoveGroup& group, std::vector<std::string>& where, std::size_t& failed_at) {
    for (std::size_t i = 0; i < group.size(); ++i) {
      if (group[i].from == group[i].to) continue;
      std::string temp;
      const int error = move_to_temporary(group[i].from, group[i].id, temp);
      if (error != 0) {
        failed_at = i;
        for (std::size_t j = i; j-- > 0;) step(group[j], where[j], group[j].from);
        return error;
      }
      where[i] = temp;
      if (log) log->moved(group[i].index, file_name(temp));
    }
    return 0;
  }

  void fail(const MoveGroup& group, const std::vector<std::string>& where, std::size_t failed_at, int error) {
    fail_with(group, where, failed_at, reason_for(group[failed_at], error));
  }

  // Every failure is named, each in the words of its own group.
  void fail_with(const MoveGroup& group, const std::vector<std::string>& where, std::size_t failed_at,
                 const std::string& reason) {
    for (std::size_t i = 0; i < group.size(); ++i) {
      if (where[i] == group[i].from) continue;
      run.done.push_back({group[i].from, where[i], group[i].id, group[i].index});
    }
    run.failed.insert(run.failed.end(), group.begin(), group.end());
    ++run.failures;
    const Move& m = group[failed_at];
    std::string text;
    if (group.size() == 1) {
      text = quoted_name(file_name(m.from)) + ": " + reason;
      if (where[0] != m.from) text += fill(_("; it is now %1"), {quoted_name(file_name(where[0]))});
    } else {
      text = fill(_("%1 and its companion files keep their names: %2: %3"),
                  {quoted_name(file_name(group.front().from)), quoted_name(file_name(m.from)), reason});
      for (std::size_t i = 0; i < group.size(); ++i)
        if (where[i] != group[i].from)
          text += fill(_("; %1 is now %2"), {quoted_name(file_name(group[i].from)), quoted_name(file_name(where[i]))});
    }
    if (run.first_failure.empty()) run.first_failure = text;
    run.failure_texts.push_back(std::move(text));
  }

private:
  // The next image name under which no member's name is taken.
  static bool next_free(const MoveGroup& group, FreeNameSearch& search, const std::string& folder,
                        std::vector<std::string>& targets) {
    // From the names planned, not the old ones: they hold the case the
    // batch gave the companions' extensions.
    const std::string image = file_name(group.front().to);
    for (;;) {
      std::optional<std::string> next = search.next();
      if (!next) return false;
      bool free = true;
      std::vector<std::string> names{*next};
      for (std::size_t i = 1; i < group.size() && free; ++i) {
        names.push_back(companion_new_name(image, *next, file_name(group[i].to)));
        free = !name_taken(folder, names.back(), file_name(group[i].from));
      }
      if (!free) continue;
      for (std::size_t i = 0; i < group.size(); ++i) targets[i] = (fs::path(folder) / names[i]).string();
      return true;
    }
  }

  MoveRun& run;
  bool suffixes;
  BatchLog* log;
  const std::function<void(const std::string&)>& before_rename;
};

}  // namespace

MoveRun run_moves(const std::vector<Move>& moves, bool suffixes, BatchLog* log,
                  const std::function<void(const std::string&)>& before_rename, RunWatch* watch) {
  std::vector<MoveGroup> groups;
  groups.reserve(moves.size());
  for (const Move& m : moves) groups.push_back({m});
  return run_groups(groups, suffixes, log, before_rename, watch);
}

namespace {

using Parked = std::vector<std::pair<const MoveGroup*, std::vector<std::string>>>;

// The parked groups that must go back to their own names if the run stops
// now: those whose name is still held by a file that has not moved, and
// those whose name a group going back takes again.
std::vector<bool> going_back(const Parked& parked, std::unordered_set<std::string> held) {
  std::vector<bool> back(parked.size(), false);
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t p = 0; p < parked.size(); ++p) {
      if (back[p]) continue;
      for (const Move& m : *parked[p].first)
        if (m.from != m.to && held.count(m.to)) back[p] = true;
      if (!back[p]) continue;
      for (const Move& m : *parked[p].first) held.insert(m.from);
      changed = true;
    }
  }
  return back;
}

// Whether the run may stop here: every parked group can then reach its
// new names or go back to its old ones, so no group is left half moved.
bool may_stop(const Parked& parked, const std::unordered_set<std::string>& waiting) {
  const std::vector<bool> back = going_back(parked, waiting);
  for (std::size_t p = 0; p < parked.size(); ++p)
    if (back[p])
      for (const Move& m : *parked[p].first)
        if (m.from != m.to && exists(m.from)) return false;
  return true;
}

struct Finished {
  const MoveGroup* group;
  std::size_t first, count;  // its entries of MoveRun::done
};

// Some network and FAT file systems answer a rename with success and keep
// the old name: the folder is listed again, and a group not under its new
// names is reported as not renamed and no longer claimed as moved.
void check_on_disk(MoveRun& run, const std::vector<Finished>& finished, GroupMover& mover, BatchLog* log) {
  if (finished.empty()) return;
  const std::string folder = folder_of_path(finished.front().group->front().to);
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return;
  std::unordered_set<std::string> listed;
  while (const dirent* e = ::readdir(dir)) listed.insert(e->d_name);
  ::closedir(dir);
  // The listing may spell a name in another Unicode form: the file itself
  // is asked before a rename is called undone.
  const auto there = [&](const RenameAction& a) {
    if (listed.count(file_name(a.new_path))) return true;
    const std::optional<FileIdentity> now = identity_of(a.new_path);
    return now && (!a.id.known() || now->inode == a.id.inode) && !exists(a.old_path);
  };
  std::vector<bool> drop(run.done.size(), false);
  for (const Finished& f : finished) {
    bool whole = true;
    for (std::size_t k = f.first; k < f.first + f.count; ++k) whole = whole && there(run.done[k]);
    if (whole) continue;
    const MoveGroup& group = *f.group;
    std::vector<std::string> where;
    for (const Move& m : group) {
      std::string now = m.from;
      for (std::size_t k = f.first; k < f.first + f.count; ++k)
        if (run.done[k].seq == m.index && there(run.done[k])) now = run.done[k].new_path;
      where.push_back(now);
    }
    for (std::size_t k = f.first; k < f.first + f.count; ++k) drop[k] = true;
    // What did move goes back, so the group stays whole under its old names.
    for (std::size_t i = 0; i < group.size(); ++i)
      if (where[i] != group[i].from) mover.step(group[i], where[i], group[i].from);
    for (std::size_t i = 0; i < group.size(); ++i)
      if (where[i] == group[i].from && log) log->moved(group[i].index, file_name(group[i].from));
    --run.groups_done;
    mover.fail_with(group, where, 0, _("the disk reported it renamed, but it kept its name"));
  }
  drop.resize(run.done.size(), false);
  std::size_t kept = 0;
  for (std::size_t k = 0; k < run.done.size(); ++k)
    if (!drop[k]) {
      if (kept != k) run.done[kept] = std::move(run.done[k]);
      ++kept;
    }
  run.done.resize(kept);
}

}  // namespace

MoveRun run_groups(const std::vector<MoveGroup>& groups, bool suffixes, BatchLog* log,
                   const std::function<void(const std::string&)>& before_rename, RunWatch* watch) {
  MoveRun run;
  GroupMover mover(run, suffixes, log, before_rename);
  forget_disk_abilities();
  if (watch) watch->start(groups.size());
  std::unordered_set<std::string> waiting;  // sources not moved yet
  for (const MoveGroup& group : groups)
    for (const Move& m : group) waiting.insert(m.from);
  const auto sources = [](const MoveGroup& group) {
    std::vector<std::string> where;
    for (const Move& m : group) where.push_back(m.from);
    return where;
  };
  const auto leave = [&](const MoveGroup& group, const std::vector<std::string>& where) {
    for (std::size_t i = 0; i < group.size(); ++i)
      if (where[i] != group[i].from) waiting.erase(group[i].from);
  };
  std::vector<Finished> finished;
  const auto finish = [&](const MoveGroup& group, std::vector<std::string>& where, std::size_t& failed_at) {
    const std::size_t first = run.done.size();
    const int error = mover.finish(group, where, failed_at);
    if (error == 0) finished.push_back({&group, first, run.done.size() - first});
    return error;
  };
  Parked parked;
  for (const MoveGroup& group : groups) {
    if (watch && watch->stopped() && may_stop(parked, waiting)) {
      run.stopped = true;
      break;
    }
    bool held = false, moves = false;
    for (const Move& m : group) {
      moves = moves || m.from != m.to;
      held = held || (m.from != m.to && waiting.count(m.to));
    }
    if (!moves) {
      if (watch) watch->group_done();
      continue;
    }
    if (watch) watch->moving(file_name(group.front().from));
    std::vector<std::string> where = sources(group);
    std::size_t failed_at = 0;
    // A name still held by a file of the batch: the group waits under
    // temporary names until every other group has moved.
    const int error = held ? mover.park(group, where, failed_at) : finish(group, where, failed_at);
    leave(group, where);
    if (error != 0)
      mover.fail(group, where, failed_at, error);
    else if (held)
      parked.emplace_back(&group, std::move(where));
    if (watch) watch->group_done();
  }
  const std::vector<bool> back = run.stopped ? going_back(parked, waiting) : std::vector<bool>(parked.size(), false);
  for (std::size_t p = 0; p < parked.size(); ++p) {
    const MoveGroup& group = *parked[p].first;
    std::vector<std::string>& where = parked[p].second;
    std::size_t failed_at = 0;
    const int error = back[p] ? 0 : finish(group, where, failed_at);
    if (error == 0 && !back[p]) continue;
    // The files go back to their own names, or stay recorded where they are.
    for (std::size_t i = 0; i < group.size(); ++i)
      if (where[i] != group[i].from) mover.step(group[i], where[i], group[i].from);
    if (back[p] && where == sources(group)) continue;  // stopped before it moved: not a failure
    mover.fail(group, where, failed_at, back[p] ? EEXIST : error);
  }
  check_on_disk(run, finished, mover, log);
  return run;
}
