#include "renaming/rename_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <unordered_map>

#include <glib.h>

#include "names/file_identity.h"

namespace {

// These errors are taken to mean that the call itself is not supported here. Others, such as
// EEXIST or ENOENT, are answers about the files and end the attempt.
bool flag_refused(int e) { return e == EINVAL || e == ENOSYS || e == ENOTSUP || e == EOPNOTSUPP; }

// link() fails with EEXIST when the target exists, so making the second name is itself the
// no-replace check.
int rename_by_link(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  if (::unlink(from.c_str()) != 0) {
    // Saved first, because the unlink that takes the new name away again may set errno too.
    const int e = errno;
    ::unlink(to.c_str());
    return e;
  }
  return 0;
}

// lstat looks at the entry itself, so a symbolic link put in the placeholder's place is not
// followed and does not pass for it.
bool still_ours(const std::string& path, const struct stat& placeholder) {
  struct stat now {};
  return ::lstat(path.c_str(), &now) == 0 && S_ISREG(now.st_mode) && now.st_size == 0 &&
         now.st_ino == placeholder.st_ino && now.st_dev == placeholder.st_dev;
}

// A placeholder is dated 1 January 1980, FAT's first day, which no camera
// file has: after a crash between the claim and the rename, an empty file so
// dated at a name of the batch is known to be ours.
constexpr time_t placeholder_time = 315532800;

bool dated_as_placeholder(const struct stat& st) {
  // FAT keeps local time: a day either way is every zone.
  return st.st_mtim.tv_sec >= placeholder_time - 86400 && st.st_mtim.tv_sec <= placeholder_time + 86400;
}

int rename_over_placeholder(const std::string& from, const std::string& to) {
  const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  const struct timespec times[2] = {{placeholder_time, 0}, {placeholder_time, 0}};
  ::futimens(fd, times);
  struct stat placeholder {};
  const bool known = ::fstat(fd, &placeholder) == 0;
  // Another program may have written into the name it saw appear: then the
  // name is its file now, and replacing it would lose what it wrote. The
  // placeholder stays open until after the rename, so that nothing but this
  // check stands between it and the rename.
  if (!known || !still_ours(to, placeholder)) {
    ::close(fd);
    return EEXIST;
  }
  if (::rename(from.c_str(), to.c_str()) == 0) {
    ::close(fd);
    return 0;
  }
  const int e = errno;
  if (still_ours(to, placeholder)) ::unlink(to.c_str());
  ::close(fd);
  return e;
}

std::string folded(const std::string& name) {
  // g_utf8_casefold needs valid UTF-8; in other names only the ASCII letters are folded and the
  // remaining bytes must match exactly.
  if (!g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) {
    std::string lower = name;
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
  }
  gchar* f = g_utf8_casefold(name.data(), static_cast<gssize>(name.size()));
  std::string result(f);
  g_free(f);
  return result;
}

std::string parent_of(const std::string& path) {
  return std::filesystem::path(path).parent_path().string();
}

std::string name_of(const std::string& path) { return std::filesystem::path(path).filename().string(); }

bool folder_lists(const std::string& folder, const std::string& name) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return false;
  bool found = false;
  while (const dirent* e = ::readdir(dir))
    if (name == e->d_name) {
      found = true;
      break;
    }
  ::closedir(dir);
  return found;
}

// What a folder's disk refused, as found by the first rename there since
// the batch began: FUSE and network disks answer each refused call with a
// round trip, a millisecond or two a file on a card. Only refusals are
// kept, so a stale entry costs speed, never safety.
struct Refused {
  bool noreplace = false, links = false;
};
std::mutex refused_lock;
std::unordered_map<std::string, Refused> refused_by_folder;

Refused refused_in(const std::string& folder) {
  std::lock_guard<std::mutex> guard(refused_lock);
  const auto it = refused_by_folder.find(folder);
  return it == refused_by_folder.end() ? Refused{} : it->second;
}

void note_refused(const std::string& folder, bool noreplace, bool links) {
  std::lock_guard<std::mutex> guard(refused_lock);
  Refused& r = refused_by_folder[folder];
  r.noreplace = r.noreplace || noreplace;
  r.links = r.links || links;
}

}  // namespace

void forget_disk_abilities() {
  std::lock_guard<std::mutex> guard(refused_lock);
  refused_by_folder.clear();
}

int rename_no_replace(const std::string& from, const std::string& to) {
  const std::string folder = parent_of(to);
  const Refused refused = refused_in(folder);
  if (!refused.noreplace) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    const int e = errno;
    if (!flag_refused(e)) return e;
    note_refused(folder, true, false);
  }
  if (!refused.links) {
    const int e = rename_by_link(from, to);
    if (e != EPERM && !flag_refused(e) && e != EMLINK) return e;
    // Too many links is this file's, not the disk's.
    if (e != EMLINK) note_refused(folder, true, true);
  }
  return rename_over_placeholder(from, to);
}

bool is_case_alias(const std::string& folder, const std::string& wanted, const std::string& current) {
  if (wanted == current || folded(wanted) != folded(current)) return false;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return false;
  const std::string key = folded(wanted);
  bool exact = false, only_current = true, saw_current = false;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == wanted) exact = true;
    if (folded(name) != key) continue;
    if (name == current)
      saw_current = true;
    else
      only_current = false;
  }
  ::closedir(dir);
  // With wanted IMG.jpg and current img.jpg, a folder listing only img.jpg gives true; one listing
  // both gives false, because they are two files.
  return !exact && only_current && saw_current;
}

int checked_rename(const std::string& from, const std::string& to, const FileIdentity* known) {
  // The batch knows its files already: one stat fewer per move.
  const std::optional<FileIdentity> before = known && known->known() ? *known : identity_of(from);
  const int e = rename_no_replace(from, to);
  if (e == 0 || e == EEXIST || !before) return e;
  // A file system may carry the rename out and still answer an error (a
  // lost reply over the network): the source gone and the target the same
  // file means it was done.
  struct stat st {};
  if (::lstat(from.c_str(), &st) == 0 || errno != ENOENT) return e;
  const std::optional<FileIdentity> now = identity_of(to);
  if (!now) return e;
  if (same_inode(*before, *now)) return 0;
  // A disk without lasting inode numbers may number the file anew at its
  // rename: there it is known by its size and what it holds (or its time).
  const std::string folder = parent_of(to);
  return !inodes_last(folder.empty() ? "." : folder) && still_the_file_at(*before, to, false) ? 0 : e;
}

MoveResult move_file(const std::string& from, const std::string& to, const FileIdentity* known) {
  int e = checked_rename(from, to, known);
  const std::string folder = parent_of(to);
  if (e != EEXIST || parent_of(from) != folder || !is_case_alias(folder, name_of(to), name_of(from)))
    return {e, e == 0 ? to : from};
  // The file system sees to as from itself: go through a free name.
  std::string temp;
  // A taken temporary name leads to the next number, and the process id keeps running instances
  // apart. If all 200 are taken, e is still EEXIST and the file has not moved.
  for (int n = 0; n < 200; ++n) {
    temp = (std::filesystem::path(folder) /
            (".quillmark-" + std::to_string(::getpid()) + "-c" + std::to_string(n) + ".tmp"))
               .string();
    e = checked_rename(from, temp, known);
    if (e != EEXIST) break;
  }
  if (e != 0) return {e, from};
  e = checked_rename(temp, to, known);
  if (e != 0) {
    // Back under its own name, or, failing that, where it waits.
    return {e, checked_rename(temp, from, known) == 0 ? from : temp};
  }
  // The listing is read because a lookup that ignores case would find the file under its old
  // spelling too.
  return {folder_lists(folder, name_of(to)) ? 0 : EIO, to};
}

std::string failure_reason(int error) { return std::strerror(error); }

bool remove_own_placeholder(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0 || !dated_as_placeholder(st))
    return false;
  return ::unlink(path.c_str()) == 0;
}
