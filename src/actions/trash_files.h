#pragma once

#include <functional>
#include <string>
#include <vector>

#include "renaming/run_watch.h"
#include "renaming/undo_step.h"

// A checked photo as the trash takes it: the image, then its companions.
struct TrashGroup {
  std::string path, name;               // the image's, as its row shows them
  std::vector<std::string> companions;  // names in the image's folder
};

struct TrashOutcome {
  std::vector<TrashAction> trashed;  // what went, as the way back finds it
  std::vector<std::string> gone;     // the paths of the images that went
  unsigned long images = 0, companions = 0;
  std::string failure;  // plain words: the walk ended there
  bool stopped = false;
};

// Where the trash tells of each file just before it goes, and of a file
// that then stayed, so that a trash cut short is still undone.
struct TrashLog {
  std::function<void(std::size_t seq, const TrashAction& file)> going;
  std::function<void(std::size_t seq)> stayed;
};

// Moves each group's files to the desktop's trash through GIO, the image
// first. A failure ends the walk at that image: it and the groups after it
// stay. watch, when given, hears of each photo and may stop the walk
// between photos.
TrashOutcome trash_groups(const std::vector<TrashGroup>& groups, const TrashLog& log, RunWatch* watch = nullptr);

// The status bar's words for a trash.
std::string trash_text(const TrashOutcome& outcome);
