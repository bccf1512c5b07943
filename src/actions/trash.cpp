#include "window/renamer_window.h"

void RenamerWindow::on_delete_selected() {
  Gtk::MessageDialog question(*this, "Move to Trash?", false, Gtk::MESSAGE_QUESTION,
                              Gtk::BUTTONS_YES_NO, false);
  if (question.run() != Gtk::RESPONSE_YES) return;
  // A failure ends the walk at that image: it and the rows after it stay.
  auto row = list_store->children().begin();
  while (row != list_store->children().end()) {
    if (!row->get_value(columns.col_selected)) {
      ++row;
      continue;
    }
    Gio::File::create_for_path(row->get_value(columns.col_path))->trash();
    row = list_store->erase(row);
  }
}
