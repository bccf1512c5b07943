#include "renaming/undo_renames.h"

#include <dirent.h>

#include <filesystem>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "names/i18n.h"
#include "renaming/move_engine.h"
#include "renaming/rename_file.h"

namespace fs = std::filesystem;

namespace {

// Finds the file of a rename, wherever it is now in the folder.
class Locator {
public:
  explicit Locator(std::string f)
      : folder(std::move(f)), by_inode(inodes_last(folder)), device(identity_of(folder)->device) {}

  // Whether the recorded inode number still names the file.
  bool inode_holds(const RenameAction& a) const { return by_inode && a.id.device == device; }

  std::optional<std::string> find(const RenameAction& a) {
    if (!a.id.known()) {  // nothing to tell the file by: trust the name
      if (identity_of(a.new_path)) return a.new_path;
      return std::nullopt;
    }
    const bool inode = inode_holds(a);
    for (const std::string* path : {&a.new_path, &a.old_path})
      if (still_the_file_at(a.id, *path, inode)) return *path;
    // Elsewhere: a batch cut short before it recorded the move, or another
    // program renamed it.
    if (inode) {
      if (!read) fill();
      auto it = by_number.find(a.id.inode);
      if (it == by_number.end()) return std::nullopt;
      const std::string path = (fs::path(folder) / it->second).string();
      if (still_the_file_at(a.id, path, true)) return path;
      return std::nullopt;
    }
    // Without lasting inode numbers, only a file waiting under one of our
    // temporary names is looked for, and only one that matches alone.
    if (!read) fill();
    std::optional<std::string> found;
    for (const std::string& name : temporaries) {
      const std::string path = (fs::path(folder) / name).string();
      if (!still_the_file_at(a.id, path, false)) continue;
      if (found) return std::nullopt;
      found = path;
    }
    return found;
  }

private:
  void fill() {
    read = true;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* e = ::readdir(dir)) {
      const std::string name = e->d_name;
      if (name.rfind(".quillmark-", 0) == 0) temporaries.push_back(name);
      // d_ino is not st_ino on every file system (overlays, some FUSE ones).
      if (by_inode)
        if (std::optional<FileIdentity> id = identity_of((fs::path(folder) / name).string()))
          by_number.emplace(id->inode, name);
    }
    ::closedir(dir);
  }

  std::string folder;
  bool by_inode;
  unsigned long long device;
  bool read = false;
  std::unordered_map<unsigned long long, std::string> by_number;
  std::vector<std::string> temporaries;
};

}  // namespace

void remove_placeholders(const UndoStep& step) {
  if (step.actions.empty()) return;
  const std::string folder = folder_of(step);
  // Names are claimed by an empty file before the rename only on disks
  // without links or a no-replace rename, whose inode numbers do not last.
  if (folder.empty() || inodes_last(folder)) return;
  for (const RenameAction& a : step.actions) {
    remove_own_placeholder(a.new_path);
    remove_own_placeholder(a.old_path);
  }
  std::vector<std::string> temporaries;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(dir))
      if (std::string_view(e->d_name).rfind(".quillmark-", 0) == 0) temporaries.emplace_back(e->d_name);
    ::closedir(dir);
  }
  for (const std::string& name : temporaries) remove_own_placeholder((fs::path(folder) / name).string());
}

UndoOutcome undo_renames(const UndoStep& step, BatchLog* log, RunWatch* watch) {
  UndoOutcome outcome;
  if (step.actions.empty()) return outcome;
  std::string folder = fs::path(step.actions.front().old_path).parent_path().string();
  if (folder.empty()) folder = ".";
  if (!identity_of(folder)) {
    outcome.folder_missing = true;
    outcome.kept = step;
    return outcome;
  }
  remove_placeholders(step);
  Locator locator(folder);
  std::vector<Move> moves;
  for (auto it = step.actions.rbegin(); it != step.actions.rend(); ++it) {
    std::optional<std::string> source = locator.find(*it);
    if (!source) {
      ++outcome.left_alone;
      continue;
    }
    if (*source == it->old_path) continue;  // back already
    // Where the recorded inode number no longer holds (a card mounted
    // again), the file is known by what it has now.
    FileIdentity id = it->id;
    if (id.known() && !locator.inode_holds(*it))
      if (std::optional<FileIdentity> now = identity_of(*source)) id = {now->device, now->inode, now->size,
                                                                         now->mtime_ns, it->id.fingerprint};
    moves.push_back({*source, it->old_path, it->seq, id});
  }
  if (outcome.left_alone == static_cast<int>(step.actions.size())) {
    // Not one file found: the folder is not the one the batch saw (a card
    // swapped, a folder put in its place). The way back stays.
    outcome.nothing_found = true;
    outcome.kept = step;
    return outcome;
  }
  MoveRun run = run_moves(moves, false, log, {}, watch);
  outcome.to_move = static_cast<int>(moves.size());
  outcome.moved = run.groups_done;
  std::unordered_map<std::size_t, std::string> now_at;
  for (const RenameAction& d : run.done) now_at[d.seq] = d.new_path;
  for (auto it = run.failed.rbegin(); it != run.failed.rend(); ++it) {
    const auto at = now_at.find(it->index);
    outcome.kept.actions.push_back({it->to, at != now_at.end() ? at->second : it->from, it->id, it->index});
  }
  if (run.stopped) {
    // The files an undo stopped before keep their way back, in the order
    // the step had them.
    std::unordered_set<std::size_t> back;
    for (const RenameAction& d : run.done) back.insert(d.seq);
    for (const Move& m : run.failed) back.insert(m.index);
    std::vector<RenameAction> rest;
    for (auto it = moves.rbegin(); it != moves.rend(); ++it)
      if (!back.count(it->index)) rest.push_back({it->to, it->from, it->id, it->index});
    outcome.kept.actions.insert(outcome.kept.actions.begin(), rest.begin(), rest.end());
  }
  outcome.kept.journal_id = step.journal_id;
  outcome.failures = run.failures;
  outcome.stopped = run.stopped;
  outcome.first_failure = std::move(run.first_failure);
  outcome.failure_texts = std::move(run.failure_texts);
  return outcome;
}

std::string undo_text(const UndoOutcome& o) {
  if (o.folder_missing)
    return _("Nothing was moved back: the folder is not there any more. Undo stays available for when it is back.");
  if (o.nothing_found)
    return _("Nothing was moved back: none of the renamed files is in the folder as the batch left it. "
             "Undo stays available for when they are back.");
  const auto n = [](int v) { return static_cast<unsigned long>(v); };
  if (o.stopped) {
    std::string text = fill(_("Cancelled: %1 of %2 moved back. Undo moves back the rest."),
                            {grouped_number(n(o.moved)), grouped_number(n(o.to_move))});
    if (o.failures > 0)
      text += " " + counted("%1 file could not be moved back.", "%1 files could not be moved back.", n(o.failures));
    return text;
  }
  std::string text = o.failures > 0
                         ? fill(counted("%1 file could not be moved back. %2.",
                                        "%1 files could not be moved back. %2.", n(o.failures)),
                                {std::to_string(o.failures), o.first_failure})
                         : std::string(_("Undo Finished."));
  if (o.left_alone > 0)
    text += " " + counted("%1 file was left alone: changed, replaced or removed since the batch.",
                          "%1 files were left alone: changed, replaced or removed since the batch.",
                          n(o.left_alone));
  return text;
}
