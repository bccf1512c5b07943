#include "names/image_names.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "names/companions.h"

namespace {

std::string lowered_extension(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return extension;
}

}  // namespace

bool has_image_extension(const std::filesystem::path& path) {
  static constexpr std::array<std::string_view, 9> pictures = {".jpg",  ".jpeg", ".png", ".heic", ".heif",
                                                               ".avif", ".webp", ".tif", ".tiff"};
  const std::string extension = lowered_extension(path);
  if (std::find(pictures.begin(), pictures.end(), extension) != pictures.end()) return true;
  return has_raw_extension(path);
}

bool has_raw_extension(const std::filesystem::path& path) {
  const std::string extension = lowered_extension(path);
  return extension.size() > 1 && is_raw_extension(extension.substr(1));
}
