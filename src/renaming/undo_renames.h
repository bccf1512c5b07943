#pragma once

#include <string>

#include "renaming/batch_log.h"
#include "renaming/undo_step.h"

class RunWatch;

struct UndoOutcome {
  UndoStep kept;       // actions that could not be reversed, for a later undo
  int moved = 0;       // files moved back
  int left_alone = 0;  // changed, replaced or removed since the batch
  int failures = 0;
  std::string first_failure;
  std::vector<std::string> failure_texts;  // every failure, in order
  int to_move = 0;       // files found that were to go back
  bool stopped = false;  // asked to stop: the rest stays for a later undo
  bool folder_missing = false;  // then nothing was tried, and all is kept
  bool nothing_found = false;   // no file of the step found: all is kept
};

// Moves the files of a step back in the reverse of their order, never
// overwriting anything. Each file is found by its device and inode number
// under whatever name it has now, and is moved only while it is still the
// file the batch renamed (same size and modification time); on a folder
// whose device changed (a card mounted again, where inode numbers do not
// last), the file at the recorded name must match by size and time. Moves
// are reported to the log as they are made (its begin and end are not used).
// watch, when given, hears of each file and may stop the undo between
// files; what was not moved back stays in kept.
UndoOutcome undo_renames(const UndoStep& step, BatchLog* log = nullptr, RunWatch* watch = nullptr);

// Removes the empty placeholders a batch killed between a name's claim and
// its rename left in the step's folder: at the step's names and under
// temporary names. Where inode numbers last (no placeholders) it does nothing.
// undo_renames begins with it.
void remove_placeholders(const UndoStep& step);

// The status bar's words for an undo.
std::string undo_text(const UndoOutcome& outcome);
