#pragma once

#include <filesystem>

// ".jpg", ".jpeg" or ".png" after lowering ASCII letters: the names a folder
// load lists. A name whose only dot is its first character has no extension.
bool has_image_extension(const std::filesystem::path& path);
