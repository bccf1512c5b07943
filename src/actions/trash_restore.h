#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "renaming/run_watch.h"
#include "renaming/undo_step.h"

// The secondary text of the trash question: how many images, for a few of
// them which, and how many companion files go with them.
std::string trash_question_detail(const std::vector<std::string>& names, std::size_t companion_files = 0);

// The image at path as the trash will know it again: its device and inode.
// False when it cannot be looked at.
bool trash_action_for(const std::string& path, TrashAction& action);

// Whether the trash's entry (as lstat saw it) is the file that went: never
// a link, and of its inode, size and time.
bool is_trashed_file(const TrashAction& action, const struct stat& entry);

struct RestoreOutcome {
  int total = 0;     // images the step sent to the trash
  int restored = 0;
  int renamed = 0;  // restored under a suffixed name: theirs was taken
  int missing = 0;  // no longer in the trash
  int failures = 0;
  std::string first_failure;
  std::vector<std::string> failure_texts;  // every failure, in order
  std::vector<TrashAction> kept;  // found but could not be moved back, or not tried
  bool stopped = false;           // asked to stop before the last
};

// Moves trashed images back from the trash, found through the trash's info
// files by their original path and checked by device and inode, never
// overwriting: a name taken since gets the usual suffix. watch, when given,
// hears of each image and may stop the restore between images.
RestoreOutcome restore_from_trash(const std::vector<TrashAction>& trashed, RunWatch* watch = nullptr);

// The status bar's words for a restore.
std::string restore_text(const RestoreOutcome& outcome);
