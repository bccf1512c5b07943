#pragma once

#include <string>

#include "model/photo.h"

// A photo's information line, its time as its camera's offset sets it and
// the offset said: "4 Aug 2024 08:00 | 800x600 | 150KB | clock −1:12:00".
// The line as read when its camera has none.
std::string corrected_info(const Photo& photo);
