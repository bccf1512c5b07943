#include "loading/folder_scan.h"

#include <cctype>
#include <system_error>

#include "renaming/label_markup.h"

bool has_image_extension(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".jpg" || extension == ".png" || extension == ".jpeg";
}

FolderScan scan_folder(const std::string& folder) {
  FolderScan scan;
  if (folder.empty()) {
    scan.error = "No folder to open.";
    return scan;
  }
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  const std::filesystem::directory_iterator end;
  for (; !ec && it != end; it.increment(ec)) {
    scan.entry_names.push_back(it->path().filename().string());
    if (has_image_extension(it->path())) scan.paths.push_back(it->path());
  }
  if (ec) {
    scan.paths.clear();
    scan.entry_names.clear();
    scan.error = "Cannot open the folder \u201c" + display_text(folder) + "\u201d: " + ec.message() + ".";
  }
  return scan;
}
