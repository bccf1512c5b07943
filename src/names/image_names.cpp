#include "names/image_names.h"

#include <algorithm>
#include <array>
#include <string>

#include "names/companions.h"

namespace {

// A file name's extension as std::filesystem::path gives it, letters lowered.
std::string lowered_extension(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name == "..") return {};
  std::string extension(name.substr(dot));
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return extension;
}

std::string_view file_name_of(const std::filesystem::path& path) {
  const std::string& native = path.native();
  const auto slash = native.rfind('/');
  return slash == std::string::npos ? std::string_view(native) : std::string_view(native).substr(slash + 1);
}

}  // namespace

bool is_image_name(std::string_view name) {
  static constexpr std::array<std::string_view, 9> pictures = {".jpg",  ".jpeg", ".png", ".heic", ".heif",
                                                               ".avif", ".webp", ".tif", ".tiff"};
  const std::string extension = lowered_extension(name);
  if (std::find(pictures.begin(), pictures.end(), extension) != pictures.end()) return true;
  return extension.size() > 1 && is_raw_extension(extension.substr(1));
}

bool has_image_extension(const std::filesystem::path& path) { return is_image_name(file_name_of(path)); }

bool has_raw_extension(const std::filesystem::path& path) {
  const std::string extension = lowered_extension(file_name_of(path));
  return extension.size() > 1 && is_raw_extension(extension.substr(1));
}
