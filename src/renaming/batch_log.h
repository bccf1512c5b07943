#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "names/file_identity.h"

// One file a batch is about to move, as a journal keeps it.
struct PlannedMove {
  std::string old_name, new_name;  // names in the folder
  FileIdentity id;
};

// Where a batch or an undo reports what it does, as it does it, so that a
// record survives the program. Every call may fail; the moves go on.
class BatchLog {
public:
  virtual ~BatchLog() = default;
  // Before the first move. False: the plan could not be kept.
  virtual bool begin(const std::vector<PlannedMove>& plan) = 0;
  // The file of plan entry index is now under now_name.
  virtual void moved(std::size_t index, const std::string& now_name) = 0;
  // After the last move. False: the record could not be completed.
  virtual bool end() = 0;
};
