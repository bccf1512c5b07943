#include <filesystem>

#include "journal/rename_journal.h"
#include "journal/sql_statement.h"
#include "names/i18n.h"

// The names the camera gave, kept beside the history: {orig}, {camnum} and
// Restore Camera Names read them after any number of batches and restarts.

namespace {

std::string name_of(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

std::unordered_map<std::string, RenameJournal::CameraName> RenameJournal::camera_names(const std::string& f) {
  std::unordered_map<std::string, CameraName> out;
  if (!use(f)) return out;
  Statement s(db, "SELECT name, original, device, inode, size, mtime_ns FROM camera_names");
  while (s.step() == SQLITE_ROW) {
    CameraName c;
    c.original = s.blob(1);
    c.id.device = static_cast<unsigned long long>(s.integer(2));
    c.id.inode = static_cast<unsigned long long>(s.integer(3));
    c.id.size = sqlite3_column_type(s.get(), 4) == SQLITE_NULL ? -1 : s.integer(4);
    c.id.mtime_ns = s.integer(5);
    out.emplace(s.blob(0), std::move(c));
  }
  return out;
}

bool RenameJournal::note_moves(const std::string& f, const std::vector<RenameAction>& moves, bool undone) {
  if (moves.empty()) return true;
  if (!use(f) || read_only) return false;
  commit_moves();
  const std::unordered_map<std::string, CameraName> known = camera_names(f);
  if (!exec("BEGIN IMMEDIATE")) return false;
  bool ok = true;
  {
    Statement drop(db, "DELETE FROM camera_names WHERE name = ?1");
    Statement add(db, "INSERT OR REPLACE INTO camera_names VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
    // Every name a file leaves goes first, then every name it takes: in a
    // swap one file takes the name another leaves.
    std::vector<std::pair<std::string, std::string>> taken;  // (name now, camera name)
    for (const RenameAction& m : moves) {
      const std::string from = name_of(undone ? m.new_path : m.old_path);
      const auto k = known.find(from);
      taken.emplace_back(name_of(undone ? m.old_path : m.new_path), k != known.end() ? k->second.original : from);
      drop.bind(1, from);
      ok = ok && drop.step() == SQLITE_DONE;
      drop.reset();
    }
    for (std::size_t i = 0; ok && i < taken.size(); ++i) {
      const auto& [now, original] = taken[i];
      if (now == original) continue;  // back under the camera's name
      const FileIdentity& id = moves[i].id;
      add.bind(1, now);
      add.bind(2, original);
      add.bind(3, static_cast<long long>(id.device));
      add.bind(4, static_cast<long long>(id.inode));
      if (id.known())
        add.bind(5, id.size);
      else
        sqlite3_bind_null(add.get(), 5);
      add.bind(6, id.mtime_ns);
      ok = add.step() == SQLITE_DONE;
      add.reset();
    }
  }
  if (ok && exec("COMMIT")) return true;
  exec("ROLLBACK");
  return fail(_("the names the camera gave could not be kept"));
}
