#pragma once

#include <string>
#include <vector>

// One rename that was carried out on disk.
struct RenameAction {
  std::string old_path;
  std::string new_path;
};

// One image moved to the trash, and how to know it there again.
struct TrashAction {
  std::string original_path;
  unsigned long long device = 0, inode = 0;
};

// One batch of renames, in the order they were made, or one move to the
// trash: the unit of undo.
struct UndoStep {
  std::vector<RenameAction> actions;
  std::vector<TrashAction> trashed;
};
