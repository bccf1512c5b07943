#include "journal/rename_journal.h"

#include <fcntl.h>
#include <glib.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <unordered_map>

#include "journal/moved_folder.h"
#include "journal/sql_statement.h"
#include "names/i18n.h"
#include "names/name_parts.h"
#include "names/private_folder.h"
#include "renaming/undo_renames.h"

namespace fs = std::filesystem;

namespace {

// A rename step goes from "running" to "done", then "undoing" and "undone"; a trash step starts as
// "done". AUTOINCREMENT keeps the ids of pruned steps from being given out again, so a journal_id
// still held in memory cannot come to mean a newer step. Names are blobs because a file name is
// bytes, not necessarily valid UTF-8.
constexpr const char* schema = R"(
  CREATE TABLE IF NOT EXISTS about(key TEXT PRIMARY KEY, value BLOB);
  CREATE TABLE IF NOT EXISTS steps(id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL,
                                   state TEXT NOT NULL, made INTEGER NOT NULL);
  -- One tree each, in the order records are appended: a batch adds at the end.
  CREATE TABLE IF NOT EXISTS files(step INTEGER NOT NULL, seq INTEGER NOT NULL, old_name BLOB NOT NULL,
                                   new_name BLOB NOT NULL, device INTEGER, inode INTEGER, size INTEGER,
                                   mtime_ns INTEGER, PRIMARY KEY(step, seq)) WITHOUT ROWID;
  CREATE TABLE IF NOT EXISTS moves(step INTEGER NOT NULL, n INTEGER NOT NULL, seq INTEGER NOT NULL,
                                   now_name BLOB NOT NULL, PRIMARY KEY(step, n)) WITHOUT ROWID;
)";

// The second layout: the cameras' clock offsets of the folder, those each
// batch named its photos by, and each renamed file's name before the first
// batch that renamed it, under its name now.
constexpr const char* clocks_schema = R"(
  CREATE TABLE IF NOT EXISTS clock_offsets(camera BLOB PRIMARY KEY, seconds INTEGER NOT NULL) WITHOUT ROWID;
  CREATE TABLE IF NOT EXISTS step_clocks(step INTEGER NOT NULL, camera BLOB NOT NULL, seconds INTEGER NOT NULL,
                                         PRIMARY KEY(step, camera)) WITHOUT ROWID;
  CREATE TABLE IF NOT EXISTS camera_names(name BLOB PRIMARY KEY, original BLOB NOT NULL, device INTEGER,
                                          inode INTEGER, size INTEGER, mtime_ns INTEGER) WITHOUT ROWID;
)";

// The third: what each renamed file holds, which tells it from another of
// its size and time where inode numbers do not last.
constexpr const char* fingerprint_schema = "ALTER TABLE files ADD COLUMN fingerprint INTEGER";

// The layout the statements below expect. A journal of an older layout is
// brought up to it on open; one of a newer layout, written by a newer
// program, is left as it is.
constexpr int schema_version = 3;

// Moves are committed in groups: a crash loses at most the last group, and
// the files are found by their inode numbers all the same.
constexpr int group_moves = 1000;
// The second bound on a group, for slow moves: it is tested only when a move is recorded, so no
// timer closes an idle group.
constexpr auto group_time = std::chrono::milliseconds(250);

// Gives the spellings of one folder, through links or "..", the same journal. Where realpath fails
// only trailing slashes go: "/a/b//" becomes "/a/b", and "/" stays.
std::string canonical_folder(const std::string& folder) {
  char resolved[PATH_MAX];
  if (::realpath(folder.c_str(), resolved)) return resolved;
  std::string f = folder;
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  return f;
}

// The result names files already on disk: with another constant or format here, existing journals
// would no longer be found.
std::string journal_name(const std::string& key) {
  unsigned long long h = 1469598103934665603ULL;  // FNV-1a
  for (unsigned char c : key) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.sqlite", h);
  return name;
}

// Makes each missing folder of path, private to the user.
bool make_private_folders(const fs::path& path) {
  fs::path sofar;
  for (const fs::path& part : path) {
    sofar /= part;
    struct stat st {};
    if (::lstat(sofar.c_str(), &st) == 0) {
      // lstat does not follow links, so a link in the path, such as a relocated home, is accepted
      // as it stands.
      if (!S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode)) return false;
      continue;
    }
    // EEXIST is no failure: another process may have made the folder since the lstat.
    if (::mkdir(sofar.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// A file is known in the trash by its inode, size and time.
bool insert_trash_files(sqlite3* db, long long step, const std::vector<TrashAction>& trashed,
                        std::size_t first_seq = 0) {
  Statement file(db, "INSERT INTO files(step, seq, old_name, new_name, device, inode, size, mtime_ns) "
                     "VALUES(?1, ?2, ?3, ?3, ?4, ?5, ?6, ?7)");
  for (std::size_t i = 0; i < trashed.size(); ++i) {
    file.bind(1, step);
    file.bind(2, static_cast<long long>(first_seq + i));
    file.bind(3, fs::path(trashed[i].original_path).filename().string());
    file.bind(4, static_cast<long long>(trashed[i].device));
    file.bind(5, static_cast<long long>(trashed[i].inode));
    file.bind(6, trashed[i].size);
    file.bind(7, trashed[i].mtime_ns);
    if (file.step() != SQLITE_DONE) return false;
    file.reset();
  }
  return true;
}

// SQL of no statement's results, without a word in failure(): opening
// tries a second file when the first will not do.
bool quiet_exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
  sqlite3_free(message);
  return rc == SQLITE_OK;
}

// One statement of one bound id, run to its end.
bool run_for(sqlite3* db, const char* sql, long long id) {
  Statement s(db, sql);
  s.bind(1, id);
  return s.step() == SQLITE_DONE;
}

enum class Layout { ready, newer, unusable };

int read_version(sqlite3* db) {
  Statement version(db, "PRAGMA user_version");
  return version.step() == SQLITE_ROW ? static_cast<int>(version.integer(0)) : -1;
}

// A layout's step that adds a column is taken once, whatever the number said.
bool has_column(sqlite3* db, const char* table, const char* column) {
  Statement s(db, "SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2");
  s.bind_text(1, table);
  s.bind_text(2, column);
  return s.step() == SQLITE_ROW;
}

Layout bring_up_to_date(sqlite3* db) {
  const int version = read_version(db);
  if (version < 0) return Layout::unusable;
  if (version > schema_version) return Layout::newer;
  if (version == schema_version) return Layout::ready;
  if (!quiet_exec(db, "BEGIN IMMEDIATE")) return Layout::unusable;
  bool ok = true;
  // Each layout is reached from the one before; a journal from before the
  // version was kept (0) already has the first layout, or nothing.
  switch (version) {
    case 0:
      ok = ok && quiet_exec(db, schema);
      [[fallthrough]];
    case 1:
      ok = ok && quiet_exec(db, clocks_schema);
      [[fallthrough]];
    case 2:
      ok = ok && (has_column(db, "files", "fingerprint") || quiet_exec(db, fingerprint_schema));
      [[fallthrough]];
    default:
      break;
  }
  const std::string set_version = "PRAGMA user_version = " + std::to_string(schema_version);
  ok = ok && quiet_exec(db, set_version.c_str()) && quiet_exec(db, "COMMIT");
  if (ok) return Layout::ready;
  quiet_exec(db, "ROLLBACK");
  return Layout::unusable;
}

long long now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

RenameJournal::RenameJournal() = default;

RenameJournal::~RenameJournal() { close(); }

std::string RenameJournal::state_folder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // A relative or empty XDG_STATE_HOME is ignored, since it would make the place depend on the
  // working directory.
  if (state && state[0] == '/') return (fs::path(state) / "quillmark").string();
  const char* home = std::getenv("HOME");
  return (fs::path(home && home[0] ? home : "/") / ".local" / "state" / "quillmark").string();
}

bool RenameJournal::fail(const std::string& what) {
  // Keeps the first message only: later errors are often mere consequences of it. It returns false
  // so that callers can return its result directly.
  if (failed.empty()) failed = what + (db ? std::string(": ") + sqlite3_errmsg(db) : std::string());
  return false;
}

bool RenameJournal::exec(const char* sql) {
  if (!db) return false;
  char* message = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
  sqlite3_free(message);
  return rc == SQLITE_OK || fail(_("the journal could not be written"));
}

void RenameJournal::close() {
  if (!db) return;
  commit_moves();
  sqlite3_finalize(insert_move);
  insert_move = nullptr;
  sqlite3_close(db);
  db = nullptr;
  step = 0;
  read_only = false;
}

namespace {

// Whether SQLite's error says the disk refused, not that the file is bad.
bool disk_refused(sqlite3* db) {
  switch (sqlite3_errcode(db) & 0xff) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_PERM:
    case SQLITE_NOMEM: return true;
    default: return false;
  }
}

// A name beside path for a journal set aside, never one already there.
std::string aside_name(const std::string& path) {
  std::error_code ec;
  std::string name = path + ".damaged";
  for (int k = 2; fs::exists(name, ec) || fs::is_symlink(name, ec); ++k) name = path + ".damaged-" + std::to_string(k);
  return name;
}

}  // namespace

RenameJournal::Opened RenameJournal::open_database(const std::string& path) {
  // Made here, so that it is the user's alone from the start: SQLite gives
  // its side files the database's mode. A link at the journal itself is
  // refused, never followed.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return Opened::cannot;
  ::fchmod(fd, 0600);
  ::close(fd);
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    db = nullptr;
    return Opened::cannot;
  }
  sqlite3_busy_timeout(db, 500);
  const Layout layout = quiet_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;")
                            ? bring_up_to_date(db)
                            : Layout::unusable;
  newer = layout == Layout::newer;
  bool ok = layout == Layout::ready;
  bool refused = !ok && !newer && disk_refused(db);
  if (ok) {
    // A journal of another folder is not ours to read or to write.
    Statement about(db, "SELECT value FROM about WHERE key = 'folder'");
    const int rc = about.step();
    if (rc == SQLITE_ROW) {
      ok = about.blob(0) == canonical_folder(folder);
    } else if (rc == SQLITE_DONE) {
      Statement put(db, "INSERT INTO about(key, value) VALUES('folder', ?1)");
      put.bind(1, canonical_folder(folder));
      ok = put.step() == SQLITE_DONE;
      refused = !ok && disk_refused(db);
    } else {
      ok = false;
      refused = disk_refused(db);
    }
  }
  if (ok && belongs_elsewhere(db, canonical_folder(folder))) {
    sqlite3_close(db);
    db = nullptr;
    return Opened::elsewhere;
  }
  if (ok) {
    // By its device and inode the folder is found again after a move; a
    // failure here costs only that.
    const std::string identity = folder_identity(canonical_folder(folder));
    Statement put(db, "INSERT OR REPLACE INTO about(key, value) VALUES('identity', ?1)");
    put.bind(1, identity);
    if (!identity.empty() && put.step() == SQLITE_DONE) mark_journal(path, canonical_folder(folder), identity);
    sqlite3_prepare_v2(db, "INSERT INTO moves(step, n, seq, now_name) VALUES(?1, ?2, ?3, ?4)", -1, &insert_move, nullptr);
  }
  if (!ok || !insert_move) {
    if (ok) refused = true;
    sqlite3_close(db);
    db = nullptr;
    return newer ? Opened::newer : refused ? Opened::cannot : Opened::damaged;
  }
  return Opened::ok;
}

bool RenameJournal::open_read_only(const std::string& path) {
  // Immutable: a folder that cannot be written has no room for SQLite's
  // side files either, and nothing writes this journal meanwhile.
  gchar* uri_path = g_uri_escape_string(path.c_str(), "/", FALSE);
  const std::string uri = std::string("file:") + uri_path + "?immutable=1";
  g_free(uri_path);
  if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW, nullptr) !=
      SQLITE_OK) {
    sqlite3_close(db);
    db = nullptr;
    return false;
  }
  Statement about(db, "SELECT value FROM about WHERE key = 'folder'");
  if (about.step() == SQLITE_ROW && about.blob(0) == canonical_folder(folder)) return true;
  sqlite3_close(db);
  db = nullptr;
  return false;
}

bool RenameJournal::use(const std::string& f) {
  if (db && f == folder) return true;
  close();
  failed.clear();
  opening_note.clear();
  folder = f;
  const fs::path wanted = state_folder();
  if (!make_private_folders(wanted)) {
    failed = fill(_("the folder %1 cannot be made"), {wanted.string()});
    opening_note = fill(_("The way back cannot be kept for this folder (%1): its batches can be undone only until "
                          "the window closes."),
                        {failed});
    return false;
  }
  // Private as named: a link in its place hands its target no mode.
  make_folder_private(wanted.string());
  // Opened by its real path: a link above the state folder (/home to
  // /var/home) is the system's own, and SQLite refuses any link on the way.
  fs::path dir = wanted;
  if (char* real = ::realpath(wanted.c_str(), nullptr)) {
    dir = real;
    std::free(real);
  }
  const std::string path = (dir / journal_name(canonical_folder(folder))).string();
  // A folder renamed or moved since its last batch: its history comes along.
  std::error_code none;
  if (!fs::exists(path, none))
    if (const std::optional<fs::path> earlier = journal_of_moved_folder(dir, canonical_folder(folder)))
      if (adopt_journal(*earlier, path, canonical_folder(folder)))
        opening_note = _("This folder was renamed or moved since its last batch: its history came with it.");
  newer = false;
  Opened opened = open_database(path);
  if (opened == Opened::elsewhere) {
    // Kept where the folder that moved away finds it when it is opened.
    std::error_code ec;
    std::string aside;
    for (int k = 1; aside.empty() || fs::exists(aside, ec); ++k)
      aside = path.substr(0, path.size() - 7) + "-moved-" + std::to_string(k) + ".sqlite";
    for (const char* side : {"-wal", "-shm"})
      if (fs::exists(path + side, ec)) fs::rename(path + side, aside + side, ec);
    fs::rename(path, aside, ec);
    opened = ec ? Opened::cannot : open_database(path);
  }
  if (opened == Opened::ok) return true;
  if (opened == Opened::newer) {
    // Its history belongs to the program that wrote it: not ours to set aside.
    failed = fill(_("the journal %1 was written by a newer version of Quillmark"), {path});
    opening_note = fill(_("The history of this folder was written by a newer version of Quillmark and is left as "
                          "it is: batches from now on can be undone only until the window closes."),
                        {});
    return false;
  }
  if (opened == Opened::cannot) {
    // The disk refuses for now (full, read-only, failing): the journal is
    // intact and stays where it is, read if it can be.
    std::error_code ec;
    const bool there = fs::exists(path, ec);
    failed = fill(_("the journal %1 cannot be written"), {path});
    if (there && open_read_only(path)) {
      read_only = true;
      opening_note = fill(_("The history of this folder can be read but not written (%1): batches from now on "
                            "can be undone only until the window closes."),
                          {path});
      return true;
    }
    opening_note = fill(_("The way back cannot be kept for this folder (%1): its batches can be undone only until "
                          "the window closes."),
                        {failed});
    return false;
  }
  // Damaged, or another folder's: kept aside for whoever wants to look,
  // under a name of its own, and a new journal starts.
  const std::string aside = aside_name(path);
  std::error_code moved, ec;
  fs::rename(path, aside, moved);
  fs::remove(path + "-wal", ec);
  fs::remove(path + "-shm", ec);
  if (!moved)
    opening_note = fill(_("The earlier history of this folder could not be read; it was kept as %1."), {aside});
  if (open_database(path) == Opened::ok) return true;
  failed = fill(_("the journal %1 cannot be opened"), {path});
  return false;
}

JournalHistory RenameJournal::open(const std::string& f) {
  JournalHistory history;
  if (use(f)) history = read_history();
  history.note = opening_note;
  return history;
}

UndoStep RenameJournal::read_step(long long id, const std::string& kind, const std::string& state, bool by_inode,
                                  int& total, int& at_old_name) {
  UndoStep undo;
  undo.journal_id = id;
  undo.folder = folder;
  Statement files(db, "SELECT seq, old_name, new_name, device, inode, size, mtime_ns, fingerprint FROM files "
                      "WHERE step = ?1 ORDER BY seq");
  Statement moves(db, "SELECT seq, now_name FROM moves WHERE step = ?1 ORDER BY n");
  if (!files || !moves) return undo;
  std::unordered_map<long long, std::string> last;
  moves.bind(1, id);
  // A name that is not one entry of the folder (crafted, or damaged) would
  // move a photo out of it: such a move is not taken.
  while (moves.step() == SQLITE_ROW)
    if (std::string now = moves.blob(1); is_one_name(now)) last[moves.integer(0)] = std::move(now);
  files.bind(1, id);
  // A batch or an undo cut short may have moved files it had no time to
  // record: every file of it is looked for.
  const bool cut_short = state == "running" || state == "undoing";
  // A damaged database is read as far as it reads.
  while (files.step() == SQLITE_ROW) {
    const long long seq = files.integer(0);
    const std::string old_name = files.blob(1), new_name = files.blob(2);
    if (!is_one_name(old_name) || !is_one_name(new_name)) continue;
    const std::string old_path = (fs::path(folder) / old_name).string();
    const FileIdentity file_id = files.identity(3);
    if (kind == "trash") {
      undo.trashed.push_back({old_path, file_id.device, file_id.inode, file_id.size, file_id.mtime_ns});
      continue;
    }
    auto moved_to = last.find(seq);
    if (state == "running") {
      ++total;
      if (still_the_file_at(file_id, old_path, by_inode)) ++at_old_name;
    } else if (!cut_short && moved_to == last.end()) {
      continue;  // a move that did not happen
    }
    const std::string now = moved_to != last.end() ? moved_to->second : new_name;
    undo.actions.push_back({old_path, (fs::path(folder) / now).string(), file_id, static_cast<std::size_t>(seq)});
  }
  return undo;
}

UndoStep RenameJournal::load_step(const std::string& f, long long id) {
  if (!use(f)) return {};
  Statement step_row(db, "SELECT kind, state FROM steps WHERE id = ?1");
  step_row.bind(1, id);
  // An id that has been pruned or never existed gives an empty step.
  if (step_row.step() != SQLITE_ROW) return {};
  int total = 0, at_old_name = 0;
  return read_step(id, step_row.text(0), step_row.text(1), inodes_last(folder), total, at_old_name);
}

JournalHistory RenameJournal::read_history() {
  JournalHistory history;
  Statement steps(db, "SELECT id, kind, state, EXISTS(SELECT 1 FROM moves WHERE moves.step = steps.id), "
                      "EXISTS(SELECT 1 FROM files WHERE files.step = steps.id) "
                      "FROM steps WHERE state != 'undone' ORDER BY id");
  if (!steps) return history;
  std::vector<long long> nothing_moved;
  const bool by_inode = inodes_last(folder);
  while (steps.step() == SQLITE_ROW) {
    const long long id = steps.integer(0);
    const std::string kind = steps.text(1), state = steps.text(2);
    const bool has_moves = steps.integer(3) != 0, has_files = steps.integer(4) != 0;
    if (state != "running") {
      // Only its size is read now; the rest when it is undone.
      if (kind == "trash" ? !has_files : state == "done" ? !has_moves : !has_files) continue;
      UndoStep lazy;
      lazy.journal_id = id;
      lazy.folder = folder;
      lazy.lazy = true;
      history.steps.push_back(std::move(lazy));
      continue;
    }
    int total = 0, at_old_name = 0;
    UndoStep undo = read_step(id, kind, state, by_inode, total, at_old_name);
    if (at_old_name == total) {
      // Killed before its first rename: only a name it claimed may be left.
      remove_placeholders(undo);
      nothing_moved.push_back(id);
      continue;
    }
    history.interrupted = true;
    history.interrupted_moved = total - at_old_name;
    history.interrupted_total = total;
    history.steps.push_back(std::move(undo));
  }
  // Only a memo: a step left "running" is looked at again next time.
  for (long long id : nothing_moved)
    if (!run_for(db, "UPDATE steps SET state = 'undone' WHERE id = ?1", id)) break;
  return history;
}

bool RenameJournal::begin(const std::vector<PlannedMove>& plan) {
  step = 0;
  if (!db || read_only) return fail(failed.empty() ? _("the journal is not open") : failed);
  commit_moves();
  const FullSync full_sync(*this);
  if (!full_sync || !exec("BEGIN IMMEDIATE")) return false;
  bool ok = true;
  {
    Statement add(db, "INSERT INTO steps(kind, state, made) VALUES('rename', 'running', ?1)");
    add.bind(1, now_seconds());
    ok = add.step() == SQLITE_DONE;
    const long long id = sqlite3_last_insert_rowid(db);
    ok = ok && record_step_clocks(id);
    // Many rows to a statement: a plan of thousands of files is written in
    // a small fraction of the batch's time.
    constexpr std::size_t chunk = 64;
    const auto insert_sql = [](std::size_t rows) {
      std::string sql =
          "INSERT INTO files(step, seq, old_name, new_name, device, inode, size, mtime_ns, fingerprint) VALUES";
      for (std::size_t r = 0; r < rows; ++r) sql += r ? ",(?,?,?,?,?,?,?,?,?)" : "(?,?,?,?,?,?,?,?,?)";
      return sql;
    };
    Statement full(db, insert_sql(chunk).c_str());
    for (std::size_t first = 0; ok && first < plan.size(); first += chunk) {
      const std::size_t rows = std::min(chunk, plan.size() - first);
      std::optional<Statement> tail;
      if (rows < chunk) tail.emplace(db, insert_sql(rows).c_str());
      Statement& insert = tail ? *tail : full;
      for (std::size_t r = 0; r < rows; ++r) {
        const PlannedMove& p = plan[first + r];
        const int at = static_cast<int>(r * 9);
        insert.bind(at + 1, id);
        insert.bind(at + 2, static_cast<long long>(first + r));
        insert.bind_lasting(at + 3, p.old_name);
        insert.bind_lasting(at + 4, p.new_name);
        insert.bind(at + 5, static_cast<long long>(p.id.device));
        insert.bind(at + 6, static_cast<long long>(p.id.inode));
        insert.bind(at + 7, p.id.size);
        insert.bind(at + 8, p.id.mtime_ns);
        if (p.id.fingerprint != 0) insert.bind(at + 9, static_cast<long long>(p.id.fingerprint));
        else sqlite3_bind_null(insert.get(), at + 9);
      }
      ok = insert.step() == SQLITE_DONE;
      insert.reset();
    }
    if (ok) {
      step = id;
      move_count = 0;
    }
  }
  // The plan is on the disk before the first file moves.
  ok = ok && prune() && exec("COMMIT");
  if (!ok) {
    fail(_("the journal could not be written"));
    exec("ROLLBACK");
    step = 0;
  }
  last_commit = std::chrono::steady_clock::now();
  return ok;
}

void RenameJournal::moved(std::size_t index, const std::string& now_name) {
  if (!db || step == 0) return;
  // pending doubles as the sign of an open transaction: 0 means none, so the first move of a group
  // starts one.
  if (pending == 0 && !exec("BEGIN")) return;
  sqlite3_bind_int64(insert_move, 1, step);
  // n orders the moves and is part of the primary key, so it rises even when the same file moves
  // twice.
  sqlite3_bind_int64(insert_move, 2, ++move_count);
  sqlite3_bind_int64(insert_move, 3, static_cast<long long>(index));
  sqlite3_bind_blob(insert_move, 4, now_name.data(), static_cast<int>(now_name.size()), SQLITE_STATIC);
  if (sqlite3_step(insert_move) != SQLITE_DONE) fail(_("the journal could not be written"));
  sqlite3_reset(insert_move);
  // Counted even if the insert failed, since the transaction is open and commit_moves() must still
  // close it.
  ++pending;
  if (pending >= group_moves || std::chrono::steady_clock::now() - last_commit >= group_time) commit_moves();
}

void RenameJournal::commit_moves() {
  if (!db || pending == 0) return;
  // Committing outside a transaction after a failure is harmless.
  exec("COMMIT");
  pending = 0;
  last_commit = std::chrono::steady_clock::now();
}

bool RenameJournal::set_state(long long id, const char* state) {
  commit_moves();
  // Flushed: the write-ahead log goes to the disk with every move before it.
  const FullSync full_sync(*this);
  Statement update(db, "UPDATE steps SET state = ?2 WHERE id = ?1");
  update.bind(1, id);
  update.bind_text(2, state);
  const bool ok = full_sync && update.step() == SQLITE_DONE;
  return ok || fail(_("the journal could not be written"));
}

bool RenameJournal::end() {
  if (!db || step == 0) return false;
  // False if anything failed since this journal was opened, even when the state was written. step
  // is kept, so current_step() still names the batch afterwards.
  return set_state(step, "done") && failed.empty();
}

void RenameJournal::begin_undo(const std::string& f, long long id) {
  step = 0;
  if (id == 0 || !use(f) || read_only) return;
  commit_moves();
  Statement undoing(db, "UPDATE steps SET state = 'undoing' WHERE id = ?1");
  undoing.bind(1, id);
  if (undoing.step() != SQLITE_DONE) return;
  step = id;
  // An undo after a restart appends to the moves its step has.
  Statement last(db, "SELECT COALESCE(MAX(n), 0) FROM moves WHERE step = ?1");
  last.bind(1, id);
  move_count = last.step() == SQLITE_ROW ? last.integer(0) : 0;
  last_commit = std::chrono::steady_clock::now();
}

void RenameJournal::end_undo(bool finished) {
  if (!db || step == 0) return;
  // Cut short, an undo stays "undoing": every file of it is looked for again.
  if (finished) set_state(step, "undone");
  // set_state() has already committed when the undo finished; this is for the moves of an
  // unfinished one.
  commit_moves();
  step = 0;
}

long long RenameJournal::add_trash_step(const std::vector<TrashAction>& trashed) {
  commit_moves();
  if (!exec("BEGIN IMMEDIATE")) return 0;
  bool ok;
  long long id = 0;
  {
    Statement add(db, "INSERT INTO steps(kind, state, made) VALUES('trash', 'done', ?1)");
    add.bind(1, now_seconds());
    ok = add.step() == SQLITE_DONE;
    id = sqlite3_last_insert_rowid(db);
  }
  if (ok && insert_trash_files(db, id, trashed) && prune() && exec("COMMIT")) return id;
  fail(_("the journal could not be written"));
  exec("ROLLBACK");
  return 0;
}

long long RenameJournal::record_trash(const std::string& f, const std::vector<TrashAction>& trashed) {
  if (trashed.empty() || !use(f) || read_only) return 0;
  return add_trash_step(trashed);
}

long long RenameJournal::begin_trash(const std::string& f) {
  if (!use(f) || read_only) return 0;
  return add_trash_step({});
}

bool RenameJournal::trash_going(long long id, std::size_t seq, const TrashAction& file) {
  if (id == 0 || !db) return false;
  if (insert_trash_files(db, id, {file}, seq)) return true;
  fail(_("the journal could not be written"));
  return false;
}

void RenameJournal::trash_stayed(long long id, std::size_t seq) {
  if (id == 0 || !db) return;
  Statement drop(db, "DELETE FROM files WHERE step = ?1 AND seq = ?2");
  drop.bind(1, id);
  drop.bind(2, static_cast<long long>(seq));
  if (drop.step() != SQLITE_DONE) fail(_("the journal could not be written"));
}

void RenameJournal::end_trash(long long id, bool any_went) {
  if (id == 0 || !db || any_went) return;
  run_for(db, "DELETE FROM files WHERE step = ?1", id);
  run_for(db, "DELETE FROM steps WHERE id = ?1", id);
}

void RenameJournal::trash_restored(const std::string& f, long long id, const std::vector<TrashAction>& kept) {
  if (id == 0 || !use(f) || read_only) return;
  commit_moves();
  if (!exec("BEGIN")) return;
  // All or nothing: a half-written list would lose the files still to bring back.
  const bool ok = kept.empty() ? run_for(db, "UPDATE steps SET state = 'undone' WHERE id = ?1", id)
                               : run_for(db, "DELETE FROM files WHERE step = ?1", id) &&
                                     insert_trash_files(db, id, kept);
  if (ok && exec("COMMIT")) return;
  fail(_("the journal could not be written"));
  exec("ROLLBACK");
}

bool RenameJournal::prune() {
  // The newest steps are kept; older ones, undone or not, go.
  Statement cut(db, "SELECT id FROM steps ORDER BY id DESC LIMIT 1 OFFSET ?1");
  cut.bind(1, kept_steps);
  const int rc = cut.step();
  if (rc == SQLITE_DONE) return true;
  if (rc != SQLITE_ROW) return false;
  const long long oldest_dropped = cut.integer(0);
  for (const char* sql : {"DELETE FROM moves WHERE step <= ?1", "DELETE FROM files WHERE step <= ?1",
                          "DELETE FROM step_clocks WHERE step <= ?1", "DELETE FROM steps WHERE id <= ?1"})
    if (!run_for(db, sql, oldest_dropped)) return false;
  return true;
}

RenameJournal::FullSync::FullSync(RenameJournal& journal)
    : journal(journal), on(journal.exec("PRAGMA synchronous=FULL")) {}

RenameJournal::FullSync::~FullSync() { journal.exec("PRAGMA synchronous=NORMAL"); }
