#include <sys/stat.h>

#include "loading/thumbnail_cache.h"
#include "window/renamer_window.h"

void RenamerWindow::move_thumbnails_after(const UndoStep& step, bool undone) {
  std::vector<std::pair<std::string, std::string>> renames;
  renames.reserve(step.actions.size());
  for (const RenameAction& a : step.actions)
    renames.emplace_back(undone ? a.new_path : a.old_path, undone ? a.old_path : a.new_path);
  if (renames.empty()) return;
  // Thousands of small files: off the main loop, one mover at a time.
  if (thumbnail_mover.joinable()) thumbnail_mover.join();
  thumbnail_mover = std::thread([renames = std::move(renames)] {
    std::vector<std::pair<std::string, std::string>> moved;
    moved.reserve(renames.size());
    // Only files that are now under their new name take their thumbnails along.
    for (const auto& [from, to] : renames) {
      struct stat st {};
      if (::lstat(to.c_str(), &st) == 0 && ::lstat(from.c_str(), &st) != 0) moved.emplace_back(from, to);
    }
    move_cached_thumbnails(moved);
  });
}
