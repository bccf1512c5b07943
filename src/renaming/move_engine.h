#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "renaming/batch_log.h"
#include "renaming/run_watch.h"
#include "renaming/undo_step.h"

struct Move {
  std::string from, to;  // full paths in one folder
  std::size_t index = 0;  // what the log calls it
  FileIdentity id;        // of the file at from, before any move
};

// An image's move and its companions' moves, the image first: they reach
// their names together or not at all.
using MoveGroup = std::vector<Move>;

struct MoveRun {
  std::vector<RenameAction> done;  // from the first name to where it is now
  std::vector<Move> failed;        // moves whose file did not reach its target
  int failures = 0;                // groups that failed
  int groups_done = 0;             // groups wholly under their new names
  bool stopped = false;            // asked to stop: the groups after it were not tried
  std::string first_failure;  // plain words, for the status bar
  std::vector<std::string> failure_texts;  // each failed group's, in order
};

// Carries out moves between names of one folder so that each reaches its
// target even where the target is still held by another move's source
// (swaps, cycles, chains): such a file waits under a temporary name first.
// Nothing is ever overwritten. With suffixes, a target taken by anything
// else gets the next free "_k" name; without, that move fails. Whatever
// fails, each file is under its first name or recorded in done where it is.
// watch, when given, hears of each group as it goes and may stop the run
// between groups: a group waiting under temporary names then reaches its
// names or goes back to its own, and the run stops no earlier than where
// every group can.
MoveRun run_moves(const std::vector<Move>& moves, bool suffixes, BatchLog* log,
                  const std::function<void(const std::string&)>& before_rename, RunWatch* watch = nullptr);

// The same for groups. A group whose member cannot reach its name moves the
// members already moved back; with suffixes, a name taken meanwhile makes
// the whole group try the next "_k" under which every member's name is free.
// After the last move the folder is listed again: a group the disk claims
// to have renamed but that is not under its new names counts as failed.
MoveRun run_groups(const std::vector<MoveGroup>& groups, bool suffixes, BatchLog* log,
                   const std::function<void(const std::string&)>& before_rename, RunWatch* watch = nullptr);

// "“name”", for the status bar.
std::string quoted_name(const std::string& name);
