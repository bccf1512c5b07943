#pragma once

#include <chrono>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "renaming/batch_log.h"
#include "renaming/undo_step.h"

struct sqlite3;
struct sqlite3_stmt;

struct JournalHistory {
  std::vector<UndoStep> steps;  // the oldest first; lazy but for a cut-short batch
  // A batch whose end was never recorded: how many of its images had moved.
  bool interrupted = false;
  int interrupted_moved = 0, interrupted_total = 0;
  // What the window must say of the way back when the folder opens: the
  // old history set aside, or kept read-only, or not kept at all. Empty
  // when all is well.
  std::string note;
};

// The undo history of one folder at a time, kept in an SQLite database
// under $XDG_STATE_HOME/quillmark/, so that every batch can be undone after
// the window closes, and one cut short by a crash can be undone at all. A
// batch's plan (each file's name and identity) is flushed to the disk before
// its first move; its moves are appended as they are made and flushed with
// its end. A journal that cannot be written leaves every operation to fail
// quietly: failure() then says why, and the batches still run.
class RenameJournal : public BatchLog {
public:
  static constexpr int kept_steps = 100;

  RenameJournal();
  ~RenameJournal() override;
  RenameJournal(const RenameJournal&) = delete;
  RenameJournal& operator=(const RenameJournal&) = delete;

  // Opens folder's journal (closing the one open before) and reads its
  // history. Steps name their folder through their paths; calls that take
  // a folder switch to its journal first.
  JournalHistory open(const std::string& folder);
  // Opens folder's journal unless it is open; false when it cannot be.
  bool use(const std::string& folder);
  // A step of the history in full; empty when it cannot be read.
  UndoStep load_step(const std::string& folder, long long step_id);
  void close();

  // A batch, after use(): begin, each move, end. Its id is current_step().
  bool begin(const std::vector<PlannedMove>& plan) override;
  void moved(std::size_t index, const std::string& now_name) override;
  bool end() override;
  long long current_step() const { return step; }

  // An undo of a step: its moves go through moved() between the two calls.
  // finished: nothing of the step is left to undo.
  void begin_undo(const std::string& folder, long long step_id);
  void end_undo(bool finished);

  // Images moved to the trash, and what of them came back (kept: what is
  // still to bring back).
  long long record_trash(const std::string& folder, const std::vector<TrashAction>& trashed);
  // The same a file at a time, so that a trash cut short by a crash can
  // still be undone: the step before the first file goes, each file just
  // before it goes (one that then stays is dropped again), and the step
  // dropped if none went. 0 when the journal cannot keep it.
  long long begin_trash(const std::string& folder);
  bool trash_going(long long step_id, std::size_t seq, const TrashAction& file);
  void trash_stayed(long long step_id, std::size_t seq);
  void end_trash(long long step_id, bool any_went);
  void trash_restored(const std::string& folder, long long step_id, const std::vector<TrashAction>& kept);

  // The cameras' clock offsets of the folder, by camera id, kept as they
  // are set (src/journal/journal_clocks.cpp); offsets() of the folder's
  // CameraClocks. Each batch records the offsets kept when it begins.
  std::vector<std::pair<std::string, long long>> clock_offsets(const std::string& folder);
  bool keep_clock_offsets(const std::string& folder, const std::vector<std::pair<std::string, long long>>& offsets);
  // The offsets a batch named its photos by.
  std::vector<std::pair<std::string, long long>> step_clock_offsets(const std::string& folder, long long step_id);

  // Each file's name before the first batch renamed it (its camera's name),
  // by its name now, with its identity then (src/journal/journal_camera_names.cpp).
  struct CameraName {
    std::string original;
    FileIdentity id;
  };
  std::unordered_map<std::string, CameraName> camera_names(const std::string& folder);
  // Moves a batch made (undone: moves an undo made back) carry each file's
  // camera name to its new name; a file back under it needs none.
  bool note_moves(const std::string& folder, const std::vector<RenameAction>& moves, bool undone);

  // Why the journal could not be written, in plain words; empty when it was.
  const std::string& failure() const { return failed; }

  // Where the journals are kept.
  static std::string state_folder();

private:
  bool exec(const char* sql);
  bool fail(const std::string& what);
  // How an open went: a journal that cannot be opened or written for now
  // (a full, read-only or failing disk) is never taken for a damaged one.
  // elsewhere: the journal at this path is a folder's that moved away.
  enum class Opened { ok, cannot, damaged, newer, elsewhere };
  Opened open_database(const std::string& path);
  bool open_read_only(const std::string& path);
  // A trash step with these files, in one transaction; its id, or 0.
  long long add_trash_step(const std::vector<TrashAction>& trashed);
  JournalHistory read_history();
  UndoStep read_step(long long id, const std::string& kind, const std::string& state, bool by_inode, int& total,
                     int& at_old_name);
  // Within the caller's transaction: the step it adds and the ones it
  // drops are written together.
  bool prune();
  // Every commit flushed to the disk while one lives, and no longer.
  class FullSync {
  public:
    explicit FullSync(RenameJournal& journal);
    ~FullSync();
    FullSync(const FullSync&) = delete;
    FullSync& operator=(const FullSync&) = delete;
    explicit operator bool() const { return on; }

  private:
    RenameJournal& journal;
    bool on;
  };
  void commit_moves();
  bool set_state(long long id, const char* state);

  // Within begin()'s transaction: the offsets the batch goes by.
  bool record_step_clocks(long long step_id);

  sqlite3* db = nullptr;
  sqlite3_stmt* insert_move = nullptr;
  std::string folder;
  std::string failed;
  bool newer = false;  // the last journal opened was a newer program's
  std::string opening_note;  // for the history of the folder just opened
  bool read_only = false;    // open for its history only: the disk refuses writes
  long long step = 0;
  int pending = 0;  // moves appended since the last commit
  long long move_count = 0;  // moves of the step so far, the order they are read in
  std::chrono::steady_clock::time_point last_commit;
};
