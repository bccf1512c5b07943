#include <string>

#include "window/renamer_window.h"

void RenamerWindow::on_selection_change(bool value) {
  // One change of the whole range: the grid redraws what it shows, and
  // assistive technology is told of the icons shown.
  photos.set_all_selected(value);
  retire_report();
  update_preview();
}

void RenamerWindow::on_cell_toggled(const Glib::ustring& path) {
  // The flat list's paths are row numbers; anything else names no row.
  if (path.empty() || path.size() > 9 || path.raw().find_first_not_of("0123456789") != std::string::npos) return;
  const std::size_t row = std::stoul(path.raw());
  if (row >= photos.size()) return;
  photos.set_selected(row, !photos[row].selected);
  retire_report();
  update_preview();
}

bool RenamerWindow::on_grid_button_press(GdkEventButton* event) {
  if (event->button != 3) return false;
  // The item under the pointer is never touched: every entry of the menu
  // works on the check boxes.
  context_menu.popup(event->button, event->time);
  return true;
}

bool RenamerWindow::on_grid_key_press(GdkEventKey* event) {
  // Space ticks the focused thumbnail; Return and double clicks activate it.
  const unsigned mods = event->state & gtk_accelerator_get_default_mod_mask();
  if ((event->keyval != GDK_KEY_space && event->keyval != GDK_KEY_KP_Space) || mods != 0) return false;
  if (grid.get_cursor() < 0) return false;
  on_cell_toggled(std::to_string(grid.get_cursor()));
  return true;
}

bool RenamerWindow::on_grid_focus_in(GdkEventFocus*) {
  // The focus mark sits on the cursor's item: give it one to sit on.
  // The first one shown: a click that gives the focus must find the grid
  // where it was.
  if (grid.get_cursor() < 0 && !photos.empty()) grid.set_cursor(grid.visible_range().first, false);
  return false;
}
