#pragma once

#include <string>

// Text safe to show: valid UTF-8, unreadable bytes replaced. File names on
// disk are bytes; the bytes themselves are never changed.
std::string display_text(const std::string& bytes);
