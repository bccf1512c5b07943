/*
 * Keeps each camera's offset in seconds twice: in the folder's current set, replaced whole by each
 * save, and in a copy per batch, which later saves leave as it was.
 */
#include "journal/rename_journal.h"
#include "journal/sql_statement.h"
#include "names/i18n.h"

// The cameras' clock offsets, kept in the folder's journal beside its
// history: the names a batch gave follow from them, so they last as the
// way back does.

namespace {

using Offsets = std::vector<std::pair<std::string, long long>>;

Offsets read_offsets(Statement& s) {
  Offsets out;
  while (s.step() == SQLITE_ROW) out.emplace_back(s.blob(0), s.integer(1));
  return out;
}

}  // namespace

Offsets RenameJournal::clock_offsets(const std::string& f) {
  if (!use(f)) return {};
  Statement s(db, "SELECT camera, seconds FROM clock_offsets ORDER BY camera");
  return read_offsets(s);
}

Offsets RenameJournal::step_clock_offsets(const std::string& f, long long step_id) {
  if (!use(f)) return {};
  Statement s(db, "SELECT camera, seconds FROM step_clocks WHERE step = ?1 ORDER BY camera");
  s.bind(1, step_id);
  return read_offsets(s);
}

bool RenameJournal::keep_clock_offsets(const std::string& f, const Offsets& offsets) {
  if (!use(f) || read_only) return false;
  // Pending moves hold a transaction open, and SQLite refuses a BEGIN inside another.
  commit_moves();
  if (!exec("BEGIN IMMEDIATE")) return false;
  bool ok = exec("DELETE FROM clock_offsets");
  {
    Statement add(db, "INSERT INTO clock_offsets(camera, seconds) VALUES(?1, ?2)");
    for (const auto& [camera, seconds] : offsets) {
      if (!ok) break;
      add.bind(1, camera);
      add.bind(2, seconds);
      ok = add.step() == SQLITE_DONE;
      add.reset();
    }
  }
  // A failed insert, such as a camera listed twice, takes the delete back too, so the earlier
  // offsets remain.
  if (ok && exec("COMMIT")) return true;
  exec("ROLLBACK");
  return fail(_("the clock offsets could not be kept"));
}

// Starts no transaction: begin() calls it inside its own, so the copy is kept or rolled back with
// the plan. With no offsets it copies nothing and succeeds.
bool RenameJournal::record_step_clocks(long long step_id) {
  Statement s(db, "INSERT INTO step_clocks(step, camera, seconds) SELECT ?1, camera, seconds FROM clock_offsets");
  s.bind(1, step_id);
  return s.step() == SQLITE_DONE;
}
