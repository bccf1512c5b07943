/*
 * Maps each shown row's path, as it stands after a rename step or its undoing, to the row's index
 * and selection.
 */
#include "renaming/row_places.h"

std::unordered_map<std::string, std::pair<int, bool>> places_after(const RowsShown& rows, const UndoStep& step,
                                                                    bool undone) {
  std::unordered_map<std::string, std::string> moved;
  moved.reserve(step.actions.size());
  for (const RenameAction& a : step.actions) {
    if (undone)
      moved[a.new_path] = a.old_path;
    else
      moved[a.old_path] = a.new_path;
  }
  std::unordered_map<std::string, std::pair<int, bool>> places;
  places.reserve(rows.size());
  int index = 0;
  for (const auto& [path, selected] : rows) {
    const auto it = moved.find(path);
    // The index counts unmoved rows too: if row 0 goes from a.jpg to b.jpg, b.jpg gets 0.
    places[it != moved.end() ? it->second : path] = {index++, selected};
  }
  return places;
}
