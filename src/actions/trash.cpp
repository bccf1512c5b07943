/*
 * Moves the checked rows' images to the trash one by one, after a question that defaults to No.
 * Each image that goes loses its row at once and, where its identity could be read, joins a single
 * UndoStep. After the walk that step is journaled and pushed for undo, and the status bar tells
 * the count and any failure.
 */
#include "actions/trash_restore.h"
#include "names/display_text.h"
#include "names/i18n.h"
#include "window/renamer_window.h"

void RenamerWindow::on_delete_selected() {
  std::vector<std::string> names;
  for (const auto& row : list_store->children())
    if (row.get_value(columns.col_selected)) names.push_back(row.get_value(columns.col_filename));
  if (names.empty()) {
    show_status(_("No image is checked: nothing was moved to the trash."));
    return;
  }
  Gtk::MessageDialog question(*this, _("Move to Trash?"), false, Gtk::MESSAGE_QUESTION,
                              Gtk::BUTTONS_YES_NO, false);
  question.set_secondary_text(trash_question_detail(names));
  question.set_default_response(Gtk::RESPONSE_NO);
  if (question.run() != Gtk::RESPONSE_YES) return;
  question.hide();
  UndoStep step;
  std::string failure;
  // A failure ends the walk at that image: it and the rows after it stay.
  auto row = list_store->children().begin();
  while (row != list_store->children().end()) {
    if (!row->get_value(columns.col_selected)) {
      ++row;
      continue;
    }
    const std::string path = row->get_value(columns.col_path);
    TrashAction action;
    // The identity is read before the move, since afterwards nothing is left at path to look at.
    const bool known = trash_action_for(path, action);
    try {
      Gio::File::create_for_path(path)->trash();
    } catch (const Glib::Error& error) {
      failure = fill(_("\u201c%1\u201d could not be moved to the trash: %2"),
                     {display_text(row->get_value(columns.col_filename)), error.what().raw()});
      break;
    }
    if (known) step.trashed.push_back(action);
    // erase() gives the row after the removed one, so the loop must not step again here.
    row = list_store->erase(row);
  }
  if (!step.trashed.empty()) {
    // One journal entry covers the whole walk, and its id ties the undo step to it.
    step.journal_id = journal.record_trash(current_folder, step.trashed);
    undo_stack.push(step);
    undo_button.set_sensitive(true);
  }
  const std::string done = counted("Moved %1 image to the trash.", "Moved %1 images to the trash.",
                                   step.trashed.size());
  show_status(failure.empty() ? done + " " + _("Undo brings them back.") : done + " " + failure + ".");
}
