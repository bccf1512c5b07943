/*
 * Records what identifies a file and later decides whether a path still holds it. identity_of and
 * identity_from take the facts from a stat; inodes_last tells whether inode numbers can be relied
 * on, and its answer is what by_inode stands for. Without them, still_the_file_at adds a content
 * fingerprint if one was recorded, and still_the_file compares.
 */
#include "names/file_identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <vector>

std::optional<FileIdentity> identity_of(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return identity_from(st);
}

FileIdentity identity_from(const struct stat& st) {
  // The fingerprint stays 0, not known, since a stat says nothing of the content.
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
  // An empty folder means the current one. On failure inodes count as not lasting.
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
  // If either fingerprint is 0, the times decide below: 1.7 seconds apart still passes, 2.1 does
  // not.
  if (recorded.fingerprint != 0 && now.fingerprint != 0)
    return recorded.size == now.size && recorded.fingerprint == now.fingerprint;
  // FAT keeps times to two seconds, and a FUSE driver may show a finer one
  // until the card is mounted again: the same file may read back up to two
  // seconds apart.
  constexpr long long fat_time_step_ns = 2000000000LL;
  const long long apart = recorded.mtime_ns - now.mtime_ns;
  return recorded.size == now.size && apart <= fat_time_step_ns && apart >= -fat_time_step_ns;
}

std::uint64_t content_fingerprint(const std::string& path) {
  constexpr std::size_t span = 64 * 1024;
  // O_NONBLOCK keeps the open from waiting on a FIFO, and O_NOFOLLOW makes it fail on a link;
  // fstat then lets only regular files through.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return 0;
  struct stat st {};
  std::uint64_t result = 0;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    const auto size = static_cast<std::size_t>(st.st_size);
    std::vector<unsigned char> buffer(std::min(size, span));
    const auto crc_at = [&](off_t offset, uLong& crc) {
      std::size_t got = 0;
      // pread may return less than asked. If the file has shrunk meanwhile it returns 0, and the
      // fingerprint ends up as not known.
      while (got < buffer.size()) {
        const ssize_t n = ::pread(fd, buffer.data() + got, buffer.size() - got, offset + static_cast<off_t>(got));
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
      }
      crc = crc32(crc32(0L, Z_NULL, 0), buffer.data(), static_cast<uInt>(got));
      return true;
    };
    uLong first = 0, last = 0;
    // Up to 64 KiB one read covers the file, and a constant fills the lower half. At 100 KiB the
    // second read starts at 36 KiB and overlaps the first.
    const bool whole = size <= span;
    if (crc_at(0, first) && (whole || crc_at(static_cast<off_t>(size - span), last))) {
      result = (static_cast<std::uint64_t>(first) << 32) | (whole ? 0x9e3779b9u : static_cast<std::uint32_t>(last));
      // 0 is kept for "not known", so a real result of 0 becomes 1.
      if (result == 0) result = 1;
    }
  }
  ::close(fd);
  return result;
}

bool still_the_file_at(const FileIdentity& recorded, const std::string& path, bool by_inode) {
  std::optional<FileIdentity> now = identity_of(path);
  if (!now) return false;
  if (!by_inode && recorded.fingerprint != 0) {
    // Read only where the cheaper facts leave it open.
    if (recorded.size != now->size) return false;
    // If this read fails it gives 0, and still_the_file falls back to the times.
    now->fingerprint = content_fingerprint(path);
  }
  return still_the_file(recorded, *now, by_inode);
}
