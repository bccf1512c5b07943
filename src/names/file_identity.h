#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// What tells one file from another across renames: a rename keeps all four,
// a program that replaces or rewrites the file changes at least one.
struct FileIdentity {
  unsigned long long device = 0, inode = 0;
  long long size = -1;  // -1: not known
  long long mtime_ns = 0;
  // What the file holds (content_fingerprint), where inode numbers do not
  // last; 0: not known. Two files of one size and time differ in it.
  std::uint64_t fingerprint = 0;
  bool known() const { return size >= 0; }
  bool operator==(const FileIdentity& o) const {
    return device == o.device && inode == o.inode && size == o.size && mtime_ns == o.mtime_ns;
  }
};

struct FileIdentityHash {
  std::size_t operator()(const FileIdentity& id) const {
    return std::hash<unsigned long long>()(id.inode * 1000003ULL ^ id.device) ^
           std::hash<long long>()(id.mtime_ns * 31 + id.size);
  }
};

struct stat;
// The identity a stat (or an fstat, or an lstat) gave.
FileIdentity identity_from(const struct stat& st);

// The identity of the entry at path itself (links are not followed).
std::optional<FileIdentity> identity_of(const std::string& path);

bool same_inode(const FileIdentity& a, const FileIdentity& b);

// Same inode and untouched since: size and modification time as recorded.
bool unchanged_since(const FileIdentity& recorded, const FileIdentity& now);

// Whether the file system of folder keeps a file's inode number for good.
// FAT, exFAT, SMB and FUSE file systems number files anew at each mount
// (and may give a number to another file): there a file is known by its
// name, size and modification time instead.
bool inodes_last(const std::string& folder);

// Whether now is still the recorded file: by inode where inodes last, and
// always by size and modification time (to FAT's two seconds without inodes).
// Without inodes, when both fingerprints are known, by size and fingerprint
// alone: a burst of one camera's RAWs has one size and one FAT time, and
// some FAT drivers set the time when a file is renamed.
bool still_the_file(const FileIdentity& recorded, const FileIdentity& now, bool by_inode);

// A hash of the first and the last 64 KiB of the file at path (the whole
// of a smaller one), never 0; 0 when it cannot be read. Links are not
// followed. Files that share a size and a time (one burst) differ in their
// EXIF or their pixels, both within those bytes.
std::uint64_t content_fingerprint(const std::string& path);

// still_the_file of the entry at path, with its fingerprint read when the
// recorded one is known and inodes do not last.
bool still_the_file_at(const FileIdentity& recorded, const std::string& path, bool by_inode);
