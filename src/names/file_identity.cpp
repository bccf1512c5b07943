#include "names/file_identity.h"

#include <sys/stat.h>
#include <sys/vfs.h>

std::optional<FileIdentity> identity_of(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return identity_from(st);
}

FileIdentity identity_from(const struct stat& st) {
  FileIdentity id;
  id.device = st.st_dev;
  id.inode = st.st_ino;
  id.size = st.st_size;
  id.mtime_ns = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return id;
}

bool same_inode(const FileIdentity& a, const FileIdentity& b) {
  return a.device == b.device && a.inode == b.inode;
}

bool unchanged_since(const FileIdentity& recorded, const FileIdentity& now) {
  return same_inode(recorded, now) && recorded.size == now.size && recorded.mtime_ns == now.mtime_ns;
}

bool inodes_last(const std::string& folder) {
  struct statfs fs {};
  if (::statfs(folder.empty() ? "." : folder.c_str(), &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x65735546UL:  // FUSE
    case 0x4d44UL:      // FAT
    case 0x2011bab0UL:  // exFAT
    case 0xff534d42UL:  // SMB
    case 0xfe534d42UL:  // SMB 2
    case 0x517bUL:      // SMB 1
      return false;
    default:
      return true;
  }
}

bool still_the_file(const FileIdentity& recorded, const FileIdentity& now, bool by_inode) {
  if (by_inode) return same_inode(recorded, now) && recorded.size == now.size && recorded.mtime_ns == now.mtime_ns;
  // FAT keeps times to two seconds, and a FUSE driver may show a finer one
  // until the card is mounted again: the same file may read back up to two
  // seconds apart.
  constexpr long long fat_time_step_ns = 2000000000LL;
  const long long apart = recorded.mtime_ns - now.mtime_ns;
  return recorded.size == now.size && apart <= fat_time_step_ns && apart >= -fat_time_step_ns;
}
