#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "renaming/undo_step.h"

// Each row's path and check box, in the order shown.
using RowsShown = std::vector<std::pair<std::string, bool>>;

// Where each row was and whether it was checked, by the path its file has
// after the step (undone: after its moves ran backwards), so that the
// reload after a batch keeps the rows' places and boxes. Made on the
// batch's worker: at 20,000 rows it held the window for 40 ms.
std::unordered_map<std::string, std::pair<int, bool>> places_after(const RowsShown& rows, const UndoStep& step,
                                                                    bool undone);
