#include "loading/folder_scan.h"

#include <string_view>
#include <system_error>
#include <unordered_set>

#include "names/disk_names.h"
#include "names/display_text.h"
#include "names/file_identity.h"
#include "names/i18n.h"
#include "names/image_names.h"
#include "names/name_order.h"
#include "names/name_parts.h"

FolderScan scan_folder(const std::string& folder) {
  FolderScan scan;
  if (folder.empty()) {
    scan.error = _("No folder to open.");
    return scan;
  }
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  const std::filesystem::directory_iterator end;
  struct Listed {
    std::filesystem::path path;
    bool raw, regular, link;
  };
  std::vector<Listed> pictures;
  std::vector<std::string> others;
  NameSet entry_names;
  for (; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    entry_names.insert(name);
    std::error_code type_error;  // the listing's types: no stat but for links
    if (has_image_extension(it->path())) {
      pictures.push_back({it->path(), has_raw_extension(it->path()), it->is_regular_file(type_error),
                          it->is_symlink(type_error)});
    } else if (it->is_regular_file(type_error)) {
      ++scan.other_files;
      // A link is not the photo's file: renaming it would leave the file behind.
      if (!it->is_symlink(type_error)) others.push_back(std::move(name));
    }
  }
  if (ec) {
    scan.error = fill(_("Cannot open the folder \u201c%1\u201d: %2."), {display_text(folder), ec.message()});
    return scan;
  }
  // A RAW beside a picture of its stem is that picture's companion, not a
  // photo of its own: the camera wrote both of one shot.
  std::unordered_set<std::string> picture_stems;
  for (const Listed& p : pictures)
    if (!p.raw) picture_stems.insert(stem_of(p.path.filename().string()));
  std::vector<std::string> images;
  for (Listed& p : pictures) {
    std::string name = p.path.filename().string();
    if (p.raw && picture_stems.count(stem_of(name))) {
      if (!p.regular) continue;
      ++scan.other_files;
      if (!p.link) others.push_back(std::move(name));
      continue;
    }
    if (p.regular) images.push_back(std::move(name));
    scan.paths.push_back(std::move(p.path));
  }
  // Asked of the disk here, on the loader's thread: a share that hangs
  // holds no window.
  scan.windows_names = disk_refuses_windows_names(folder);
  scan.inodes_last = inodes_last(folder);
  // Rows come in the order a person reads the names, not the disk's: Manual
  // starts from it, and a pattern applied at once numbers them so.
  sort_by_name(scan.paths);
  scan.entry_names = std::move(entry_names);
  if (!others.empty()) scan.companions = find_companions(images, others);
  // Each is counted once, though a shared one is under two photos: the
  // status must not read as if these were left out.
  std::unordered_set<std::string_view> with_photos;
  for (const auto& [image, files] : scan.companions) {
    for (const std::string& name : files.own) with_photos.insert(name);
    for (const std::string& name : files.shared) with_photos.insert(name);
  }
  scan.companion_files = static_cast<int>(with_photos.size());
  scan.other_files -= scan.companion_files;
  scan.path_set.reserve(scan.paths.size());
  for (const auto& p : scan.paths) scan.path_set.insert(p.native());
  return scan;
}

