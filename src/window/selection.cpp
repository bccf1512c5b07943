#include "window/renamer_window.h"

void RenamerWindow::on_selection_change(bool value) {
  for (auto& row : list_store->children()) row[columns.col_selected] = value;
  update_preview();
}

void RenamerWindow::on_cell_toggled(const Glib::ustring& path) {
  // The flat list's paths are row numbers; anything else names no row.
  if (path.empty() || path.raw().find_first_not_of("0123456789") != std::string::npos) return;
  auto iter = list_store->get_iter(Gtk::TreePath(path));
  if (!iter) return;
  bool selected = (*iter)[columns.col_selected];
  (*iter)[columns.col_selected] = !selected;
  update_preview();
}

bool RenamerWindow::on_iconview_button_press(GdkEventButton* event) {
  if (event->button != 3) return false;
  // The item under the pointer is never touched: every entry of the menu
  // works on the check boxes.
  context_menu.popup(event->button, event->time);
  return true;
}
