#pragma once

#include <string>

// Text safe to show: valid UTF-8, unreadable bytes replaced. File names on
// disk are bytes; the bytes themselves are never changed.
std::string display_text(const std::string& bytes);

// Whether text is valid UTF-8 without control characters: what a pattern,
// a name or a folder read from a settings file must be to be taken.
bool is_plain_text(const std::string& text);
