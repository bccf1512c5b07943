#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "names/file_identity.h"

// One rename that was carried out on disk.
struct RenameAction {
  std::string old_path;
  std::string new_path;
  FileIdentity id;  // of the file as the batch found it
  std::size_t seq = 0;  // its place in the batch's plan, as a journal knows it
};

// One image moved to the trash, and how to know it there again.
struct TrashAction {
  std::string original_path;
  unsigned long long device = 0, inode = 0;
  // The file's size and time when it went: a freed inode taken by another
  // file must not pass for it. size -1: not known (older journals).
  long long size = -1, mtime_ns = 0;
};

// One batch of renames, in the order they were made, or one move to the
// trash: the unit of undo.
struct UndoStep {
  std::vector<RenameAction> actions;
  std::vector<TrashAction> trashed;
  long long journal_id = 0;  // 0: not in the journal
  // A step of an earlier run, read from the journal of folder only when it
  // is undone: a long history costs no memory until then.
  bool lazy = false;
  std::string folder;
};

// The folder a step's files are in.
inline std::string folder_of(const UndoStep& step) {
  if (!step.folder.empty()) return step.folder;
  const std::string& path = !step.actions.empty()   ? step.actions.front().old_path
                            : !step.trashed.empty() ? step.trashed.front().original_path
                                                    : std::string();
  return std::filesystem::path(path).parent_path().string();
}
