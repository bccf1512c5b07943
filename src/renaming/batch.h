#pragma once

#include <functional>
#include <string>
#include <vector>

#include "metadata/photo_facts.h"
#include "renaming/naming_rule.h"
#include "renaming/undo_step.h"

struct BatchRow {
  std::string path;      // the full path as the row holds it
  std::string filename;  // the current name
  bool selected = false;
  PhotoFacts facts;      // what the pattern's fields read
};

struct BatchOutcome {
  UndoStep step;  // every rename made, in order; the way back
  int failures = 0;
  std::string first_failure;  // plain words, for the status bar
};

// Renames the rows in their order by the naming rule, settling taken names
// with a suffix and never overwriting anything. A file that cannot be
// renamed is reported and the rest are still tried. before_rename, when
// set, runs between the search for a free name and the rename.
BatchOutcome rename_batch(const std::vector<BatchRow>& rows, const NamingSettings& settings,
                          const std::function<void(const std::string&)>& before_rename = {});

struct UndoOutcome {
  UndoStep kept;  // actions that could not be reversed, for a later undo
  int failures = 0;
  std::string first_failure;
};

// Moves the files of a step back in the reverse of their order, never
// overwriting anything. Actions whose file is gone are passed over.
UndoOutcome undo_renames(const UndoStep& step);

// The status bar's words for a batch or an undo with failures.
std::string batch_failure_text(int failures, const std::string& first_failure);
std::string undo_failure_text(int failures, const std::string& first_failure);
