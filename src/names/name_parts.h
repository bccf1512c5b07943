#pragma once

#include <string>

// The last '.' of a name and everything after it, as written; empty when the
// name has no '.'.
std::string extension_of(const std::string& name);

// The name without extension_of(name).
std::string stem_of(const std::string& name);
