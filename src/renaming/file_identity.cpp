/*
 * Reads what tells one file from another and compares two such readings, by inode alone or by size
 * and time as well.
 */
#include "renaming/file_identity.h"

#include <sys/stat.h>

std::optional<FileIdentity> identity_of(const std::string& path) {
  struct stat st {};
  // lstat describes a symbolic link itself, not its target.
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  FileIdentity id;
  id.device = st.st_dev;
  id.inode = st.st_ino;
  id.size = st.st_size;
  // 2 s and 5 ns become 2000000005.
  id.mtime_ns = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return id;
}

bool same_inode(const FileIdentity& a, const FileIdentity& b) {
  return a.device == b.device && a.inode == b.inode;
}

bool unchanged_since(const FileIdentity& recorded, const FileIdentity& now) {
  return same_inode(recorded, now) && recorded.size == now.size && recorded.mtime_ns == now.mtime_ns;
}
