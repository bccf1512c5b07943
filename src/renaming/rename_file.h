#pragma once

#include <string>

#include "names/file_identity.h"

// Renames from → to without ever replacing an entry at to, also against
// other programs creating it meanwhile. Returns 0, or an errno value:
// EEXIST when to is taken. Where the file system lacks the kernel's
// no-replace rename it falls back to a hard link, and where it lacks hard
// links too, to claiming the name with an exclusive create first.
int rename_no_replace(const std::string& from, const std::string& to);

// Removes the entry at path when it is a placeholder rename_no_replace left
// there (an empty file so dated), as a crash between its claim and its
// rename does: the photo then waits under its own or a temporary name.
bool remove_own_placeholder(const std::string& path);

// A batch starts by asking each disk afresh what it can do: rename_no_replace
// remembers per folder the calls its disk refused, until this is called.
void forget_disk_abilities();

// Whether wanted, in folder, is only current under another letter case on a
// file system that ignores case: the folder lists no entry named exactly
// wanted, and the only one matching it regardless of case is current.
bool is_case_alias(const std::string& folder, const std::string& wanted, const std::string& current);

// rename_no_replace, but a failure after which the source is gone and the
// target is the same file counts as done. known, when given, is the file's
// identity as already read (a rename keeps it).
int checked_rename(const std::string& from, const std::string& to, const FileIdentity* known = nullptr);

struct MoveResult {
  int error = 0;    // 0, or an errno value
  std::string now;  // where the file is after the attempt, whatever happened
};

// checked_rename, plus the case-only rename on case-insensitive file
// systems, made through a free temporary name and checked afterwards.
MoveResult move_file(const std::string& from, const std::string& to, const FileIdentity* known = nullptr);

// The reason for an errno value in plain words.
std::string failure_reason(int error);
