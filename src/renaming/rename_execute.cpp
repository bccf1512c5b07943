#include "renaming/batch.h"
#include "window/renamer_window.h"

void RenamerWindow::on_rename_execute() {
  if (current_folder.empty()) return;
  // Return reaches us before the spin button: a number typed there counts.
  start_number_spin.update();
  std::vector<BatchRow> rows;
  rows.reserve(list_store->children().size());
  for (const auto& row : list_store->children())
    rows.push_back({row.get_value(columns.col_path), row.get_value(columns.col_filename),
                    row.get_value(columns.col_selected), row_facts(row)});
  BatchOutcome outcome = rename_batch(rows, naming_settings());
  undo_stack.push(outcome.step);
  undo_button.set_sensitive(true);
  show_status(outcome.failures == 0 ? "Rename Finished."
                                    : batch_failure_text(outcome.failures, outcome.first_failure));
  remember_rows(outcome.step, false);
  start_loading_folder(current_folder);
}
