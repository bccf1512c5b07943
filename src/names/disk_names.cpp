#include "names/disk_names.h"

#include <sys/vfs.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// The file system type of the mount that holds path, as /proc names it
// ("fuse.fusefat", "fuseblk", "ext4"), or empty.
std::string mount_type(const std::string& path) {
  char real[PATH_MAX];
  if (!::realpath(path.c_str(), real)) return {};
  const std::string at = real;
  std::ifstream mounts("/proc/self/mountinfo");
  std::string line, best_point, best_type;
  while (std::getline(mounts, line)) {
    // id parent major:minor root point options [tags] - type source super
    std::istringstream fields(line);
    std::string id, parent, numbers, root, point;
    fields >> id >> parent >> numbers >> root >> point;
    const std::size_t dash = line.find(" - ");
    if (dash == std::string::npos) continue;
    std::istringstream rest(line.substr(dash + 3));
    std::string type;
    rest >> type;
    const bool holds = at == point || point == "/" ||
                       (at.size() > point.size() && at.compare(0, point.size(), point) == 0 && at[point.size()] == '/');
    if (holds && point.size() >= best_point.size()) best_point = point, best_type = type;
  }
  return best_type;
}

}  // namespace

bool disk_refuses_windows_names(const std::string& folder) {
  struct statfs fs {};
  if (::statfs(folder.c_str(), &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x4d44:      // FAT
    case 0x2011bab0:  // exFAT
    case 0x7366746e:  // NTFS
    case 0xff534d42:  // CIFS
    case 0xfe534d42:  // SMB2
    case 0x517b:      // SMB
      return true;
    case 0x65735546: {  // FUSE: its name says which
      const std::string type = mount_type(folder);
      return type == "fuseblk" || type.find("fat") != std::string::npos || type.find("ntfs") != std::string::npos ||
             type.find("smb") != std::string::npos;
    }
    default: return false;
  }
}

bool windows_refuses_name(std::string_view name) {
  for (const char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || std::string_view(":?*<>|\"\\").find(c) != std::string_view::npos)
      return true;
  return !name.empty() && (name.back() == '.' || name.back() == ' ');
}
