#include "renaming/undo_renames.h"

#include <dirent.h>

#include <filesystem>
#include <optional>
#include <unordered_map>

#include "renaming/move_engine.h"

namespace fs = std::filesystem;

namespace {

// The folder's entries by inode number, read once, when a file is not
// where the step left it.
class InodeIndex {
public:
  explicit InodeIndex(std::string f) : folder(std::move(f)) {}
  std::optional<std::string> find(unsigned long long inode) {
    if (!read) fill();
    auto it = names.find(inode);
    if (it == names.end()) return std::nullopt;
    return (fs::path(folder) / it->second).string();
  }

private:
  void fill() {
    read = true;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    // d_ino is not st_ino on every file system (overlays, some FUSE ones).
    while (const dirent* e = ::readdir(dir))
      if (std::optional<FileIdentity> id = identity_of((fs::path(folder) / e->d_name).string()))
        names.emplace(id->inode, e->d_name);
    ::closedir(dir);
  }
  std::string folder;
  bool read = false;
  std::unordered_map<unsigned long long, std::string> names;
};

bool same_content_marks(const FileIdentity& a, const FileIdentity& b) {
  return a.size == b.size && a.mtime_ns == b.mtime_ns;
}

std::string plural(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

UndoOutcome undo_renames(const UndoStep& step, BatchLog* log) {
  UndoOutcome outcome;
  if (step.actions.empty()) return outcome;
  const std::string folder = fs::path(step.actions.front().old_path).parent_path().string();
  const std::optional<FileIdentity> folder_id = identity_of(folder.empty() ? "." : folder);
  if (!folder_id) {
    outcome.folder_missing = true;
    outcome.kept = step;
    return outcome;
  }
  InodeIndex index(folder.empty() ? "." : folder);
  std::vector<Move> moves;
  for (auto it = step.actions.rbegin(); it != step.actions.rend(); ++it) {
    const RenameAction& a = *it;
    const std::optional<FileIdentity> now = identity_of(a.new_path);
    std::optional<std::string> source;
    if (!a.id.known()) {
      if (now) source = a.new_path;
    } else if (a.id.device != folder_id->device) {
      // Mounted again since: inode numbers may have changed with the mount.
      if (now && same_content_marks(a.id, *now)) source = a.new_path;
      else if (std::optional<FileIdentity> old = identity_of(a.old_path); old && same_content_marks(a.id, *old))
        source = a.old_path;
    } else if (now && unchanged_since(a.id, *now)) {
      source = a.new_path;
    } else if (std::optional<std::string> found = index.find(a.id.inode)) {
      // Elsewhere in the folder: a batch cut short, or a program renamed it.
      if (std::optional<FileIdentity> there = identity_of(*found); there && unchanged_since(a.id, *there))
        source = *found;
    }
    if (!source) {
      ++outcome.left_alone;
      continue;
    }
    if (*source == a.old_path) continue;  // back already
    moves.push_back({*source, a.old_path, a.seq, a.id});
  }
  if (outcome.left_alone == static_cast<int>(step.actions.size())) {
    // Not one file found: the folder is not the one the batch saw (a card
    // swapped, a folder put in its place). The way back stays.
    outcome.nothing_found = true;
    outcome.kept = step;
    return outcome;
  }
  MoveRun run = run_moves(moves, false, log, {});
  outcome.moved = static_cast<int>(moves.size()) - run.failures;
  for (auto it = run.failed.rbegin(); it != run.failed.rend(); ++it) {
    std::string now = it->from;
    for (const RenameAction& d : run.done)
      if (d.seq == it->index) now = d.new_path;
    outcome.kept.actions.push_back({it->to, now, it->id, it->index});
  }
  outcome.kept.journal_id = step.journal_id;
  outcome.failures = run.failures;
  outcome.first_failure = std::move(run.first_failure);
  return outcome;
}

std::string undo_text(const UndoOutcome& o) {
  if (o.folder_missing)
    return "Nothing was moved back: the folder is not there any more. Undo stays available for when it is back.";
  if (o.nothing_found)
    return "Nothing was moved back: none of the renamed files is in the folder as the batch left it. "
           "Undo stays available for when they are back.";
  std::string text = o.failures > 0 ? plural(o.failures, "file", "files") + " could not be moved back. " +
                                          o.first_failure + "."
                                    : "Undo Finished.";
  if (o.left_alone > 0)
    text += " " + plural(o.left_alone, "file was", "files were") +
            " left alone: changed, replaced or removed since the batch.";
  return text;
}
