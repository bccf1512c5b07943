#include <sqlite3.h>

#include "journal/rename_journal.h"
#include "names/i18n.h"

// The cameras' clock offsets, kept in the folder's journal beside its
// history: the names a batch gave follow from them, so they last as the
// way back does.

namespace {

using Offsets = std::vector<std::pair<std::string, long long>>;

Offsets read_offsets(sqlite3* db, const char* sql, long long step_id) {
  Offsets out;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) return out;
  if (step_id) sqlite3_bind_int64(s, 1, step_id);
  while (sqlite3_step(s) == SQLITE_ROW) {
    const void* p = sqlite3_column_blob(s, 0);
    std::string camera = p ? std::string(static_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(s, 0)))
                           : std::string();
    out.emplace_back(std::move(camera), sqlite3_column_int64(s, 1));
  }
  sqlite3_finalize(s);
  return out;
}

}  // namespace

Offsets RenameJournal::clock_offsets(const std::string& f) {
  if (!use(f)) return {};
  return read_offsets(db, "SELECT camera, seconds FROM clock_offsets ORDER BY camera", 0);
}

Offsets RenameJournal::step_clock_offsets(const std::string& f, long long step_id) {
  if (!use(f)) return {};
  return read_offsets(db, "SELECT camera, seconds FROM step_clocks WHERE step = ?1 ORDER BY camera", step_id);
}

bool RenameJournal::keep_clock_offsets(const std::string& f, const Offsets& offsets) {
  if (!use(f) || read_only) return false;
  commit_moves();
  if (!exec("BEGIN IMMEDIATE")) return false;
  bool ok = exec("DELETE FROM clock_offsets");
  sqlite3_stmt* s = nullptr;
  ok = ok && sqlite3_prepare_v2(db, "INSERT INTO clock_offsets(camera, seconds) VALUES(?1, ?2)", -1, &s, nullptr) ==
                 SQLITE_OK;
  for (const auto& [camera, seconds] : offsets) {
    if (!ok) break;
    sqlite3_bind_blob(s, 1, camera.data(), static_cast<int>(camera.size()), SQLITE_STATIC);
    sqlite3_bind_int64(s, 2, seconds);
    ok = sqlite3_step(s) == SQLITE_DONE;
    sqlite3_reset(s);
  }
  sqlite3_finalize(s);
  if (ok && exec("COMMIT")) return true;
  exec("ROLLBACK");
  return fail(_("the clock offsets could not be kept"));
}

bool RenameJournal::record_step_clocks(long long step_id) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, "INSERT INTO step_clocks(step, camera, seconds) SELECT ?1, camera, seconds FROM clock_offsets",
                         -1, &s, nullptr) != SQLITE_OK)
    return false;
  sqlite3_bind_int64(s, 1, step_id);
  const bool ok = sqlite3_step(s) == SQLITE_DONE;
  sqlite3_finalize(s);
  return ok;
}
