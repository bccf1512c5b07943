#include <algorithm>
#include <numeric>

#include "actions/trash_restore.h"
#include "names/i18n.h"
#include "renaming/batch.h"
#include "renaming/undo_renames.h"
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
  std::vector<BatchRow> rows;
  rows.reserve(photos.size());
  for (const Photo& photo : photos) {
    rows.push_back({photo.path, photo.filename, photo.selected, row_facts(photo), {}});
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

void RenamerWindow::remember_rows(const UndoStep& step, bool undone) {
  std::unordered_map<std::string, std::string> moved;
  for (const RenameAction& a : step.actions) {
    if (undone)
      moved[a.new_path] = a.old_path;
    else
      moved[a.old_path] = a.new_path;
  }
  rows_to_restore.clear();
  int index = 0;
  for (const Photo& photo : photos) {
    const auto it = moved.find(photo.path);
    rows_to_restore[it != moved.end() ? it->second : photo.path] = {index++, photo.selected};
  }
}

void RenamerWindow::restore_row_order() {
  if (rows_to_restore.empty()) return;
  if (row_order() == RowOrder::Manual) {
    // Rows the batch knew go back to their places; new ones follow them.
    std::vector<std::pair<long long, int>> keys;
    int position = 0;
    const long long after = static_cast<long long>(rows_to_restore.size());
    for (const Photo& photo : photos) {
      auto it = rows_to_restore.find(photo.path);
      keys.emplace_back(it == rows_to_restore.end() ? after + position : it->second.first, position);
      ++position;
    }
    std::stable_sort(keys.begin(), keys.end());
    std::vector<int> new_order;
    new_order.reserve(keys.size());
    for (const auto& key : keys) new_order.push_back(key.second);
    photos.reorder(new_order);
  }
  rows_to_restore.clear();
  update_preview();
}
