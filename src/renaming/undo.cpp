#include "renaming/batch.h"
#include "window/renamer_window.h"

void RenamerWindow::on_undo_clicked() {
  if (undo_stack.empty()) return;
  const UndoStep step = undo_stack.top();
  undo_stack.pop();
  UndoOutcome outcome = undo_renames(step);
  // What could not go back stays on the history, so a later undo retries it.
  if (!outcome.kept.actions.empty()) undo_stack.push(outcome.kept);
  undo_button.set_sensitive(!undo_stack.empty());
  if (outcome.failures > 0) show_status(undo_failure_text(outcome.failures, outcome.first_failure));
  start_loading_folder(current_folder);
}
