#include "renaming/batch.h"
#include "names/i18n.h"
#include "window/renamer_window.h"

void RenamerWindow::on_rename_execute() {
  if (current_folder.empty()) return;
  if (load_running()) {
    // The rows loaded so far are not the folder: a batch over them would
    // give names other than the labels will show.
    show_status(_("The folder is still loading: renaming can start when every image is in."));
    return;
  }
  // Return reaches us before the spin button: a number typed there counts.
  start_number_spin.update();
  flush_checks();
  std::vector<BatchRow> rows;
  rows.reserve(list_store->children().size());
  for (const auto& row : list_store->children()) {
    rows.push_back({row.get_value(columns.col_path), row.get_value(columns.col_filename),
                    row.get_value(columns.col_selected), row_facts(row), {}});
    if (const ImageCompanions* c = companions_of(rows.back().filename)) rows.back().companions = c->files.own;
  }
  journal.use(current_folder);
  BatchOutcome outcome = rename_batch(rows, naming_settings(), &journal);
  outcome.step.journal_id = outcome.logged ? journal.current_step() : 0;
  undo_stack.push(outcome.step);
  undo_button.set_sensitive(true);
  std::string text = outcome.failures == 0 ? _("Rename Finished.")
                                           : batch_failure_text(outcome.failures, outcome.first_failure);
  if (!outcome.logged)
    text += " " + fill(_("This batch cannot be undone after the window closes: %1."), {journal.failure()});
  show_status(text);
  remember_rows(outcome.step, false);
  move_thumbnails_after(outcome.step, false);
  start_loading_folder(current_folder);
}
