#include <sqlite3.h>

#include <filesystem>

#include "journal/rename_journal.h"
#include "names/i18n.h"

// The names the camera gave, kept beside the history: {orig}, {camnum} and
// Restore Camera Names read them after any number of batches and restarts.

namespace {

std::string blob(sqlite3_stmt* s, int column) {
  const void* p = sqlite3_column_blob(s, column);
  return p ? std::string(static_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(s, column)))
           : std::string();
}

std::string name_of(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

std::unordered_map<std::string, RenameJournal::CameraName> RenameJournal::camera_names(const std::string& f) {
  std::unordered_map<std::string, CameraName> out;
  if (!use(f)) return out;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT name, original, device, inode, size, mtime_ns FROM camera_names", -1, &s,
                         nullptr) != SQLITE_OK)
    return out;
  while (sqlite3_step(s) == SQLITE_ROW) {
    CameraName c;
    c.original = blob(s, 1);
    c.id.device = static_cast<unsigned long long>(sqlite3_column_int64(s, 2));
    c.id.inode = static_cast<unsigned long long>(sqlite3_column_int64(s, 3));
    c.id.size = sqlite3_column_type(s, 4) == SQLITE_NULL ? -1 : sqlite3_column_int64(s, 4);
    c.id.mtime_ns = sqlite3_column_int64(s, 5);
    out.emplace(blob(s, 0), std::move(c));
  }
  sqlite3_finalize(s);
  return out;
}

bool RenameJournal::note_moves(const std::string& f, const std::vector<RenameAction>& moves, bool undone) {
  if (moves.empty()) return true;
  if (!use(f) || read_only) return false;
  commit_moves();
  std::unordered_map<std::string, CameraName> known = camera_names(f);
  if (!exec("BEGIN IMMEDIATE")) return false;
  sqlite3_stmt *drop = nullptr, *add = nullptr;
  bool ok = sqlite3_prepare_v2(db, "DELETE FROM camera_names WHERE name = ?1", -1, &drop, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO camera_names VALUES(?1, ?2, ?3, ?4, ?5, ?6)", -1, &add,
                               nullptr) == SQLITE_OK;
  // Every name a file leaves goes first, then every name it takes: in a
  // swap one file takes the name another leaves.
  std::vector<std::pair<std::string, std::string>> taken;  // (name now, camera name)
  for (const RenameAction& m : moves) {
    const std::string from = name_of(undone ? m.new_path : m.old_path), to = name_of(undone ? m.old_path : m.new_path);
    const auto k = known.find(from);
    taken.emplace_back(to, k != known.end() ? k->second.original : from);
    if (!ok) break;
    sqlite3_bind_blob(drop, 1, from.data(), static_cast<int>(from.size()), SQLITE_TRANSIENT);
    ok = sqlite3_step(drop) == SQLITE_DONE;
    sqlite3_reset(drop);
  }
  for (std::size_t i = 0; ok && i < taken.size(); ++i) {
    const auto& [now, original] = taken[i];
    if (now == original) continue;  // back under the camera's name
    const FileIdentity& id = moves[i].id;
    sqlite3_bind_blob(add, 1, now.data(), static_cast<int>(now.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(add, 2, original.data(), static_cast<int>(original.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(add, 3, static_cast<long long>(id.device));
    sqlite3_bind_int64(add, 4, static_cast<long long>(id.inode));
    if (id.known())
      sqlite3_bind_int64(add, 5, id.size);
    else
      sqlite3_bind_null(add, 5);
    sqlite3_bind_int64(add, 6, id.mtime_ns);
    ok = sqlite3_step(add) == SQLITE_DONE;
    sqlite3_reset(add);
  }
  sqlite3_finalize(drop);
  sqlite3_finalize(add);
  if (ok && exec("COMMIT")) return true;
  exec("ROLLBACK");
  return fail(_("the names the camera gave could not be kept"));
}
