#include "names/image_names.h"

#include <cctype>
#include <string>

bool has_image_extension(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".jpg" || extension == ".png" || extension == ".jpeg";
}
