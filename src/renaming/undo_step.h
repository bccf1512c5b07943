#pragma once

#include <string>
#include <vector>

// One rename that was carried out on disk.
struct RenameAction {
  std::string old_path;
  std::string new_path;
};

// One batch of renames, in the order they were made: the unit of undo.
struct UndoStep {
  std::vector<RenameAction> actions;
};
