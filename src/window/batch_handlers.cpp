#include <algorithm>
#include <numeric>
#include <unordered_set>

#include "actions/trash_restore.h"
#include "names/i18n.h"
#include "renaming/batch.h"
#include "renaming/batch_runner.h"
#include "renaming/row_places.h"
#include "renaming/undo_renames.h"
#include "window/renamer_window.h"

void RenamerWindow::on_rename_execute() {
  if (const std::string why = NamingRule(naming_settings()).regex_error(); !why.empty()) {
    show_status(why);
    return;
  }
  // Return reaches us before the spin button: a number typed there counts.
  start_number_spin.update();
  rename_with(naming_settings());
}

void RenamerWindow::on_restore_camera_names() {
  // The names as the camera wrote them, extension and all.
  NamingSettings settings;
  settings.mode = NamingMode::Restore;
  rename_with(settings);
}

void RenamerWindow::rename_with(const NamingSettings& settings) {
  if (session.folder.empty() || runner.running()) return;
  if (load_running()) {
    // The rows loaded so far are not the folder: a batch over them would
    // give names other than the labels will show.
    show_status(_("The folder is still loading: renaming can start when every image is in."));
    return;
  }
  // The batch numbers the rows in the order the sort box says.
  preview.settle();
  const NamingRule rule(settings);  // only the facts its fields read are copied
  std::vector<BatchRow> rows;
  rows.reserve(photos.size());
  for (const Photo& photo : photos) {
    const bool selected = photo.selected;
    rows.push_back({photo.path, photo.filename, selected, selected ? facts_of(photo, &rule) : PhotoFacts{}, {},
                    photo.identity});
    if (const ImageCompanions* c = preview.companions_of(rows.back().filename)) rows.back().companions = c->files.own;
  }
  // The worker has the journal to itself until the batch ends: nothing
  // that writes it can be reached meanwhile.
  auto outcome = std::make_shared<BatchOutcome>();
  auto after = std::make_shared<AfterWork>();
  RenameJournal* journal = &session.journal;
  runner.start(
      [rows = std::move(rows), settings, journal, folder = session.folder, outcome, after](RunWatch& watch) {
        journal->use(folder);
        *outcome = rename_batch(rows, settings, journal, {}, &watch);
        outcome->step.journal_id = outcome->logged ? journal->current_step() : 0;
        journal->note_moves(folder, outcome->step.actions, false);
        RowsShown shown;
        shown.reserve(rows.size());
        for (const BatchRow& row : rows) shown.emplace_back(row.path, row.selected);
        after->places = places_after(shown, outcome->step, false);
        after->camera_names = journal->camera_names(folder);
      },
      [this, outcome, after, settings] { batch_finished(*outcome, settings, *after); });
  show_batch_running(true);
}

RowsShown RenamerWindow::rows_shown() const {
  RowsShown rows;
  rows.reserve(photos.size());
  for (const Photo& photo : photos) rows.emplace_back(photo.path, photo.selected);
  return rows;
}

void RenamerWindow::batch_finished(BatchOutcome& outcome, const NamingSettings& settings, AfterWork& after) {
  const bool then_close = work_ended();
  undo_button.set_sensitive(true);
  if (settings.mode == NamingMode::Sequential && !outcome.step.actions.empty()) {
    remember_pattern(remembered.recent_patterns, pattern_entry.get_text().raw());
    fill_recent_patterns();
    remember_later();
  }
  std::string text = outcome.stopped         ? batch_stopped_text(outcome)
                     : outcome.failures == 0 ? _("Rename Finished.")
                                             : batch_failure_text(outcome.failures, outcome.first_failure);
  if (!outcome.logged)
    text += " " + fill(_("This batch cannot be undone after the window closes: %1."), {session.journal.failure()});
  show_report(text, std::move(outcome.failure_texts));
  move_thumbnails_after(outcome.step, false);
  session.undo_stack.push(std::move(outcome.step));
  if (then_close) {
    close();
    return;
  }
  reload_after(after);
}

void RenamerWindow::reload_after(AfterWork& after) {
  session.rows_to_restore = std::move(after.places);
  load_folder(session.folder, std::move(after.camera_names));
}

void RenamerWindow::on_undo_clicked() {
  if (session.undo_stack.empty() || runner.running()) return;
  // One undo's work, shared by the worker and the end: a step of 100,000
  // moves is neither copied nor read from the journal on the window.
  struct Work {
    UndoStep step;
    bool unreadable = false;
    UndoOutcome undone;
    RestoreOutcome restored;
    AfterWork after;
  };
  auto work = std::make_shared<Work>();
  work->step = std::move(session.undo_stack.top());
  session.undo_stack.pop();
  RenameJournal* journal = &session.journal;
  runner.start(
      [work, journal, rows = rows_shown(), folder = session.folder](RunWatch& watch) {
        UndoStep& step = work->step;
        if (step.lazy) step = journal->load_step(step.folder, step.journal_id);
        if (step.actions.empty() && step.trashed.empty()) {
          work->unreadable = true;
          return;
        }
        if (!step.trashed.empty()) {
          work->restored = restore_from_trash(step.trashed, &watch);
          journal->trash_restored(folder_of(step), step.journal_id, work->restored.kept);
          // The rows that stayed keep their check boxes; those back from
          // the trash went there checked and come back so.
          work->after.places = places_after(rows, UndoStep(), false);
        } else {
          journal->begin_undo(folder_of(step), step.journal_id);
          work->undone = undo_renames(step, journal, &watch);
          journal->end_undo(work->undone.kept.actions.empty());
          // The files moved back take their camera names with them.
          std::unordered_set<std::string> kept;
          for (const RenameAction& k : work->undone.kept.actions) kept.insert(k.old_path);
          std::vector<RenameAction> undone;
          for (const RenameAction& a : step.actions)
            if (!kept.count(a.old_path)) undone.push_back(a);
          journal->note_moves(folder_of(step), undone, true);
          work->after.places = places_after(rows, step, true);
        }
        work->after.camera_names = journal->camera_names(folder);
      },
      [this, work] {
        if (work->unreadable) {
          const bool then_close = work_ended();
          undo_button.set_sensitive(!session.undo_stack.empty());
          show_status(fill(_("This step could not be read from the journal: %1."),
                           {session.journal.failure().empty() ? _("it is empty") : session.journal.failure()}));
          if (then_close) close();
        } else if (!work->step.trashed.empty()) {
          restore_finished(work->step, work->restored, work->after);
        } else {
          undo_finished(work->step, work->undone, work->after);
        }
      });
  show_batch_running(true);
}

void RenamerWindow::undo_finished(const UndoStep& step, UndoOutcome& outcome, AfterWork& after) {
  const bool then_close = work_ended();
  // What could not go back stays on the history, so a later undo retries it.
  if (!outcome.kept.actions.empty()) session.undo_stack.push(std::move(outcome.kept));
  undo_button.set_sensitive(!session.undo_stack.empty());
  // Each undo says how it went, so no older message stays behind.
  show_report(undo_text(outcome), std::move(outcome.failure_texts));
  move_thumbnails_after(step, true);
  if (then_close) {
    close();
    return;
  }
  reload_after(after);
}

void RenamerWindow::restore_finished(const UndoStep& step, RestoreOutcome& outcome, AfterWork& after) {
  const bool then_close = work_ended();
  // What was found but could not go back stays, so a later undo retries it.
  if (!outcome.kept.empty()) {
    UndoStep rest;
    rest.trashed = outcome.kept;
    rest.journal_id = step.journal_id;
    session.undo_stack.push(std::move(rest));
  }
  undo_button.set_sensitive(!session.undo_stack.empty());
  show_report(restore_text(outcome), std::move(outcome.failure_texts));
  if (then_close) {
    close();
    return;
  }
  reload_after(after);
}

void RenamerWindow::restore_row_order() {
  if (session.rows_to_restore.empty()) return;
  if (row_order() == RowOrder::Manual) {
    // Rows the batch knew go back to their places; new ones follow them.
    std::vector<std::pair<long long, int>> keys;
    int position = 0;
    const long long after = static_cast<long long>(session.rows_to_restore.size());
    for (const Photo& photo : photos) {
      auto it = session.rows_to_restore.find(photo.path);
      keys.emplace_back(it == session.rows_to_restore.end() ? after + position : it->second.first, position);
      ++position;
    }
    std::stable_sort(keys.begin(), keys.end());
    std::vector<int> new_order;
    new_order.reserve(keys.size());
    for (const auto& key : keys) new_order.push_back(key.second);
    photos.reorder(new_order);
  }
  session.rows_to_restore.clear();
  update_preview();
}
