#pragma once

#include <string>
#include <string_view>

// '/' and control characters become '-', runs of blanks one blank.
std::string safe_field_text(const std::string& value);
// A value read from a file, as a name may hold it: safe, trimmed, and at
// most 64 bytes (cut where a character ends).
std::string field_text(const std::string& value);
// Whether field_text() leaves value as it is, as it does most values.
bool clean_field_text(std::string_view value);
