#include "journal/moved_folder.h"

#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>

#include <climits>

#include "journal/sql_statement.h"
#include "names/file_identity.h"
#include "names/name_parts.h"

namespace fs = std::filesystem;

namespace {

std::string about(sqlite3* db, const char* key) {
  Statement s(db, "SELECT value FROM about WHERE key = ?1");
  s.bind_text(1, key);
  return s.step() == SQLITE_ROW ? s.blob(0) : std::string();
}

}  // namespace

bool holds_files_of(sqlite3* db, const std::string& folder) {
  const bool by_inode = inodes_last(folder);
  Statement files(db,
                  "SELECT f.old_name, COALESCE((SELECT now_name FROM moves m WHERE m.step = f.step AND m.seq = f.seq "
                  "ORDER BY m.n DESC LIMIT 1), f.new_name), f.device, f.inode, f.size, f.mtime_ns, f.fingerprint "
                  "FROM files f WHERE f.step = (SELECT MAX(id) FROM steps WHERE kind = 'rename') LIMIT 50");
  if (!files) return false;
  while (files.step() == SQLITE_ROW) {
    const FileIdentity recorded = files.identity(2);
    if (!recorded.known()) continue;
    for (const int column : {0, 1}) {
      const std::string name = files.blob(column);
      if (is_one_name(name) && still_the_file_at(recorded, (fs::path(folder) / name).string(), by_inode)) return true;
    }
  }
  return false;
}

bool belongs_elsewhere(sqlite3* db, const std::string& folder) {
  const std::string recorded = about(db, "identity");
  if (recorded.empty() || recorded == folder_identity(folder)) return false;
  Statement batches(db, "SELECT 1 FROM steps WHERE kind = 'rename' LIMIT 1");
  return batches.step() == SQLITE_ROW && !holds_files_of(db, folder);
}

std::string folder_identity(const std::string& folder) {
  struct statx st {};
  if (::statx(AT_FDCWD, folder.c_str(), 0, STATX_TYPE | STATX_INO | STATX_BTIME, &st) != 0 || !S_ISDIR(st.stx_mode))
    return {};
  std::string identity = std::to_string(makedev(st.stx_dev_major, st.stx_dev_minor)) + ":" + std::to_string(st.stx_ino);
  // A folder made where another was deleted may get its inode number, but
  // not its birth, where the disk keeps one.
  if (st.stx_mask & STATX_BTIME)
    identity += ":" + std::to_string(st.stx_btime.tv_sec) + "." + std::to_string(st.stx_btime.tv_nsec);
  return identity;
}

namespace {

constexpr const char* folder_mark = "user.quillmark.folder";
constexpr const char* identity_mark = "user.quillmark.identity";

std::optional<std::string> mark_of(const fs::path& journal, const char* name) {
  char value[PATH_MAX + 64];
  const ssize_t n = ::getxattr(journal.c_str(), name, value, sizeof value);
  if (n < 0) return std::nullopt;
  return std::string(value, static_cast<std::size_t>(n));
}

// A candidate of the search: the folder it was and its identity then.
struct Marks {
  std::string folder, identity;
};

// From the journal's marks, read without opening it; a journal without
// them (older, or on a disk without extended attributes) is opened once
// and marked, so that the next search reads the marks alone.
std::optional<Marks> marks_of(const fs::path& journal) {
  std::optional<std::string> folder = mark_of(journal, folder_mark), identity = mark_of(journal, identity_mark);
  if (folder && identity) return Marks{std::move(*folder), std::move(*identity)};
  sqlite3* db = nullptr;
  std::optional<Marks> marks;
  if (sqlite3_open_v2(journal.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr) == SQLITE_OK)
    marks = Marks{about(db, "folder"), about(db, "identity")};
  sqlite3_close(db);
  if (marks) mark_journal(journal, marks->folder, marks->identity);
  return marks;
}

}  // namespace

void mark_journal(const fs::path& journal, const std::string& folder, const std::string& identity) {
  for (const auto& [name, value] : {std::pair{folder_mark, &folder}, std::pair{identity_mark, &identity}})
    if (mark_of(journal, name) != *value) ::setxattr(journal.c_str(), name, value->data(), value->size(), 0);
}

std::optional<fs::path> journal_of_moved_folder(const fs::path& state, const std::string& folder) {
  const std::string identity = folder_identity(folder);
  if (identity.empty()) return std::nullopt;
  const fs::path parent = fs::path(folder).parent_path();
  std::error_code ec;
  // Every folder ever opened has a journal: each is judged by its marks,
  // and only a candidate is opened.
  for (fs::directory_iterator it(state, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() != ".sqlite" || !it->is_regular_file(ec)) continue;
    const std::optional<Marks> marks = marks_of(it->path());
    if (!marks || marks->folder.empty() || marks->folder == folder) continue;
    std::error_code none;
    // Not where it was still: another path to the same folder. Or, since
    // a card numbers its folders anew at each mount, a folder renamed in
    // its place, whose old name is gone: then only its files tell.
    const bool candidate = marks->identity == identity
                               ? folder_identity(marks->folder) != identity
                               : fs::path(marks->folder).parent_path() == parent && !fs::exists(marks->folder, none);
    if (!candidate) continue;
    sqlite3* db = nullptr;
    const bool found =
        sqlite3_open_v2(it->path().c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr) == SQLITE_OK &&
        holds_files_of(db, folder);
    sqlite3_close(db);
    if (found) return it->path();
  }
  return std::nullopt;
}

bool adopt_journal(const fs::path& from, const fs::path& to, const std::string& folder) {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open_v2(from.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) == SQLITE_OK;
  if (ok) {
    Statement put(db, "UPDATE about SET value = ?1 WHERE key = 'folder'");
    put.bind(1, folder);
    ok = put.step() == SQLITE_DONE;
  }
  // Closed, its log is in the database file; side files left by a crash
  // go with it all the same.
  sqlite3_close(db);
  std::error_code ec;
  if (!ok) return false;
  for (const char* side : {"-wal", "-shm"}) {
    std::error_code none;
    if (fs::exists(from.string() + side, none)) fs::rename(from.string() + side, to.string() + side, none);
  }
  fs::rename(from, to, ec);
  return !ec;
}
