#pragma once

#include <functional>
#include <string>
#include <vector>

#include "metadata/photo_facts.h"
#include "names/file_identity.h"
#include "renaming/batch_log.h"
#include "renaming/naming_rule.h"
#include "renaming/undo_step.h"

class RunWatch;

struct BatchRow {
  std::string path;      // the full path as the row holds it
  std::string filename;  // the current name
  bool selected = false;
  PhotoFacts facts;      // what the pattern's fields read
  std::vector<std::string> companions;  // names of the files that go with it
  // The file the row showed, as the load found it: another file at its
  // name since (swapped or replaced by another program) is not renamed by
  // a label that was not its own. Not known: not checked.
  FileIdentity shown;
};

struct BatchOutcome {
  UndoStep step;  // every rename made, in order; the way back
  int failures = 0;
  std::string first_failure;  // plain words, for the status bar
  std::vector<std::string> failure_texts;  // every failure, each in plain words
  int renamed = 0;            // photos wholly under their new names
  int to_rename = 0;          // photos the batch set out to rename
  bool stopped = false;       // asked to stop before its end
  bool logged = true;         // false: the log could not keep the batch
};

// Renames the rows in their order by the naming rule, settling taken names
// with a suffix and never overwriting anything. A row's companions take its
// new stem with it, as one group. A file that cannot be
// renamed, or whose new name is not a name, is reported and the rest are
// still tried. The log, when given, holds the plan before the first move
// and each move as it is made. before_rename, when set, runs between the
// search for a free name and each rename. watch, when given, hears of each
// photo as it goes and may stop the batch between photos.
BatchOutcome rename_batch(const std::vector<BatchRow>& rows, const NamingSettings& settings,
                          BatchLog* log = nullptr,
                          const std::function<void(const std::string&)>& before_rename = {},
                          RunWatch* watch = nullptr);

// The status bar's words for a batch that was asked to stop.
std::string batch_stopped_text(const BatchOutcome& outcome);

// The status bar's words for a batch with failures.
std::string batch_failure_text(int failures, const std::string& first_failure);

// Flushes a folder's entries to the disk, so that new names survive a power
// cut. Where the file system cannot, nothing is lost by trying.
void sync_folder(const std::string& folder);
