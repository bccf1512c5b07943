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
  for (; !ec && it != end; it.increment(ec)) {
    scan.entry_names.push_back(it->path().filename().string());
    if (has_image_extension(it->path()))
      scan.paths.push_back(it->path());
    else if (std::error_code type_error; it->is_regular_file(type_error))  // the listing's type: no stat
      ++scan.other_files;
  }
  if (ec) {
    scan.paths.clear();
    scan.entry_names.clear();
    scan.error = fill(_("Cannot open the folder \u201c%1\u201d: %2."), {display_text(folder), ec.message()});
  }
  return scan;
}
