#pragma once

#include <string>

#include "model/row_state.h"

// Pango markup of the label under a thumbnail. Names that are not valid
// UTF-8 are shown in their display form; the bytes on disk are untouched.
// A name that changes shows the current one under it, smaller: which file
// is which must not hide in a tooltip.
std::string label_markup(RowState state, const std::string& new_name,
                         const std::string& current_name, const std::string& info);
bool shows_current_name(RowState state, const std::string& new_name, const std::string& current_name);

// What assistive technology reads of a label's text: "image_001.JPG, now
// IMG_0042.JPG" on its first line where the label shows both names.
std::string label_reading(const std::string& text, bool with_current_name);
