#pragma once

#include <filesystem>
#include <string_view>

// The names a folder load lists, after lowering ASCII letters: ".jpg",
// ".jpeg", ".png", ".heic", ".heif", ".avif", ".webp", ".tif", ".tiff" and
// the RAW extensions, and the clips' (is_video_name). A name whose only dot is its first character has no
// extension.
bool has_image_extension(const std::filesystem::path& path);
// The same for a file name, without making a path of it.
bool is_image_name(std::string_view name);

// One of the clips' extensions (".mov", ".mp4", ".mts"...), in any letter case.
bool is_video_name(std::string_view name);

// One of the RAW extensions, in any letter case.
bool has_raw_extension(const std::filesystem::path& path);
