#pragma once

#include <string>

// The last '.' of a name and everything after it, as written; empty when the
// name has no '.'.
std::string extension_of(const std::string& name);

// The name without extension_of(name).
std::string stem_of(const std::string& name);

// The letter case a batch gives extensions: a folder of .JPG beside .jpg
// sorts and matches badly in other tools.
enum class ExtensionCase { Keep = 0, Lower = 1, Upper = 2 };

// text[from..] in that case, ASCII letters only: other bytes, of any
// encoding, stay as they are.
void recase_from(std::string& text, std::size_t from, ExtensionCase letter_case);
// The name with its extension (extension_of) in that case.
std::string with_extension_case(std::string name, ExtensionCase letter_case);
