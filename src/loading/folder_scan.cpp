#include "loading/folder_scan.h"

#include <system_error>

#include "names/display_text.h"
#include "names/image_names.h"
#include "names/i18n.h"

FolderScan scan_folder(const std::string& folder) {
  FolderScan scan;
  if (folder.empty()) {
    scan.error = _("No folder to open.");
    return scan;
  }
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  const std::filesystem::directory_iterator end;
  std::vector<std::string> images, others;
  for (; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    scan.entry_names.push_back(name);
    std::error_code type_error;  // the listing's types: no stat but for links
    if (has_image_extension(it->path())) {
      scan.paths.push_back(it->path());
      if (it->is_regular_file(type_error)) images.push_back(std::move(name));
    } else if (it->is_regular_file(type_error)) {
      ++scan.other_files;
      // A link is not the photo's file: renaming it would leave the file behind.
      if (!it->is_symlink(type_error)) others.push_back(std::move(name));
    }
  }
  if (ec) {
    scan.paths.clear();
    scan.entry_names.clear();
    scan.error = fill(_("Cannot open the folder \u201c%1\u201d: %2."), {display_text(folder), ec.message()});
  }
  if (!ec && !others.empty()) scan.companions = find_companions(images, others);
  return scan;
}
