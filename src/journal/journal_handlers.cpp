#include <vector>

#include "names/i18n.h"
#include "window/renamer_window.h"

void RenamerWindow::open_journal(const std::string& folder) {
  session.journal_folder = folder;
  JournalHistory history = session.journal.open(folder);
  take_kept_clocks(folder);
  // Batches of earlier runs go beneath everything of this one; those this
  // run already holds are not added twice.
  std::vector<UndoStep> this_run;
  for (; !session.undo_stack.empty(); session.undo_stack.pop()) this_run.push_back(session.undo_stack.top());
  const auto held = [&](const UndoStep& step) {
    for (const UndoStep& s : this_run)
      if (s.journal_id == step.journal_id && folder_of(s) == folder_of(step)) return true;
    return false;
  };
  for (UndoStep& step : history.steps)
    if (!held(step)) session.undo_stack.push(std::move(step));
  for (auto it = this_run.rbegin(); it != this_run.rend(); ++it) session.undo_stack.push(std::move(*it));
  undo_button.set_sensitive(!session.undo_stack.empty());
  // A folder opened anew says what it shows, unless a cut-short batch has
  // more to say.
  session.announce_pending = !history.interrupted && history.note.empty();
  if (!history.note.empty()) show_status(history.note);
  if (history.interrupted)
    show_status(fill(ngettext("A batch in this folder was interrupted: %1 of %2 image was renamed. Undo brings it back.",
                              "A batch in this folder was interrupted: %1 of %2 images were renamed. Undo brings them back.",
                              static_cast<unsigned long>(history.interrupted_total)),
                     {std::to_string(history.interrupted_moved), std::to_string(history.interrupted_total)}));
}
