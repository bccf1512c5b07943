#pragma once

#include <string>

#include "model/row_state.h"

// Pango markup of the label under a thumbnail. Names that are not valid
// UTF-8 are shown in their display form; the bytes on disk are untouched.
std::string label_markup(RowState state, const std::string& new_name,
                         const std::string& current_name, const std::string& info);
