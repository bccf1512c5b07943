#pragma once

#include <filesystem>

// The names a folder load lists, after lowering ASCII letters: ".jpg",
// ".jpeg", ".png", ".heic", ".heif", ".avif", ".webp", ".tif", ".tiff" and
// the RAW extensions. A name whose only dot is its first character has no
// extension.
bool has_image_extension(const std::filesystem::path& path);

// One of the RAW extensions, in any letter case.
bool has_raw_extension(const std::filesystem::path& path);
