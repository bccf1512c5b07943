#include "actions/trash_restore.h"
#include "names/i18n.h"
#include "renaming/undo_renames.h"
#include "window/renamer_window.h"

void RenamerWindow::on_undo_clicked() {
  if (undo_stack.empty()) return;
  UndoStep step = undo_stack.top();
  undo_stack.pop();
  if (step.lazy) {
    step = journal.load_step(step.folder, step.journal_id);
    if (step.actions.empty() && step.trashed.empty()) {
      undo_button.set_sensitive(!undo_stack.empty());
      show_status(fill(_("This step could not be read from the journal: %1."),
                       {journal.failure().empty() ? _("it is empty") : journal.failure()}));
      return;
    }
  }
  if (!step.trashed.empty()) {
    RestoreOutcome outcome = restore_from_trash(step.trashed);
    journal.trash_restored(folder_of(step), step.journal_id, outcome.kept);
    // What was found but could not go back stays, so a later undo retries it.
    if (!outcome.kept.empty()) {
      UndoStep rest;
      rest.trashed = outcome.kept;
      rest.journal_id = step.journal_id;
      undo_stack.push(rest);
    }
    undo_button.set_sensitive(!undo_stack.empty());
    show_status(restore_text(outcome));
    start_loading_folder(current_folder);
    return;
  }
  journal.begin_undo(folder_of(step), step.journal_id);
  UndoOutcome outcome = undo_renames(step, &journal);
  journal.end_undo(outcome.kept.actions.empty());
  // What could not go back stays on the history, so a later undo retries it.
  if (!outcome.kept.actions.empty()) undo_stack.push(outcome.kept);
  undo_button.set_sensitive(!undo_stack.empty());
  // Each undo says how it went, so no older message stays behind.
  show_status(undo_text(outcome));
  remember_rows(step, true);
  move_thumbnails_after(step, true);
  start_loading_folder(current_folder);
}
