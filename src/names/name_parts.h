#pragma once

#include <string>
#include <string_view>

// The last '.' of a name and everything after it, as written; empty when the
// name has no '.'. A motion photo's ".MP.jpg" is one extension: the phone's
// gallery tells it by the ".MP", and its RAW is named by the stem before.
std::string extension_of(const std::string& name);

// Where extension_of(name) begins: name.size() without one.
std::size_t extension_start(std::string_view name);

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

// Whether name is one entry of a folder: not empty, no '/', no NUL, not
// "." or "..". Names from outside (a journal, a pattern) must be, or they
// would lead a move out of the folder.
bool is_one_name(std::string_view name);
