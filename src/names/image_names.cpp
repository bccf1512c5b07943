/*
 * Judges a file by its name's extension alone, never opening it. The picture test compares in
 * place, and only a name that fails it pays for a lowered copy, which goes without its dot to the
 * RAW and video checks. The functions that take a path cut out its last part first and then follow
 * the same steps.
 */
#include "names/image_names.h"

#include <algorithm>
#include <array>
#include <string>

#include "names/companions.h"

namespace {

// A file name's extension as std::filesystem::path gives it, letters lowered.
std::string lowered_extension(std::string_view name) {
  const auto dot = name.rfind('.');
  // ".jpg" alone has no extension here. ".." needs its own test because its last dot is at 1, not
  // 0.
  if (dot == std::string_view::npos || dot == 0 || name == "..") return {};
  std::string extension(name.substr(dot));
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return extension;
}

// Whether the name ends in one of the picture extensions, in any letter
// case: asked for every name of every preview, so without a copy.
bool has_picture_extension(std::string_view name) {
  static constexpr std::array<std::string_view, 9> pictures = {".jpg",  ".jpeg", ".png", ".heic", ".heif",
                                                               ".avif", ".webp", ".tif", ".tiff"};
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view extension = name.substr(dot);
  return std::any_of(pictures.begin(), pictures.end(), [&](std::string_view picture) {
    // Sizes first: std::equal reads as many characters of extension as picture has.
    return picture.size() == extension.size() &&
           std::equal(picture.begin(), picture.end(), extension.begin(), [](char p, char c) {
             return p == (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
           });
  });
}

// The view points into path's own string, so path must outlive it.
std::string_view file_name_of(const std::filesystem::path& path) {
  const std::string& native = path.native();
  const auto slash = native.rfind('/');
  return slash == std::string::npos ? std::string_view(native) : std::string_view(native).substr(slash + 1);
}

}  // namespace

bool is_image_name(std::string_view name) {
  if (has_picture_extension(name)) return true;
  const std::string extension = lowered_extension(name);
  // More than the dot must be there: "name." gives "." and is turned down before the tables are
  // asked.
  return extension.size() > 1 && (is_raw_extension(extension.substr(1)) || is_video_extension(extension.substr(1)));
}

bool is_video_name(std::string_view name) {
  const std::string extension = lowered_extension(name);
  return extension.size() > 1 && is_video_extension(extension.substr(1));
}

bool has_image_extension(const std::filesystem::path& path) { return is_image_name(file_name_of(path)); }

bool has_raw_extension(const std::filesystem::path& path) {
  const std::string extension = lowered_extension(file_name_of(path));
  return extension.size() > 1 && is_raw_extension(extension.substr(1));
}
