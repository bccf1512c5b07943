#include "window/renamer_window.h"

void RenamerWindow::on_selection_change(bool value) {
  thumbnails.update_checks(
      [&] {
        for (auto& row : list_store->children())
          if (row.get_value(columns.col_selected) != value) row.set_value(columns.col_selected, value);
      },
      accessibility.enabled());
  update_preview();
}

void RenamerWindow::on_cell_toggled(const Glib::ustring& path) {
  // The flat list's paths are row numbers; anything else names no row.
  if (path.empty() || path.raw().find_first_not_of("0123456789") != std::string::npos) return;
  auto iter = list_store->get_iter(Gtk::TreePath(path));
  if (!iter) return;
  const bool selected = (*iter)[columns.col_selected];
  thumbnails.update_checks([&] { (*iter)[columns.col_selected] = !selected; }, accessibility.enabled());
  update_preview();
}

bool RenamerWindow::on_iconview_button_press(GdkEventButton* event) {
  if (event->button != 3) return false;
  // The item under the pointer is never touched: every entry of the menu
  // works on the check boxes.
  context_menu.popup(event->button, event->time);
  return true;
}

bool RenamerWindow::on_iconview_key_press(GdkEventKey* event) {
  // Space ticks the focused thumbnail; Return and double clicks activate it.
  const unsigned mods = event->state & gtk_accelerator_get_default_mod_mask();
  if ((event->keyval != GDK_KEY_space && event->keyval != GDK_KEY_KP_Space) || mods != 0) return false;
  Gtk::TreePath path;
  Gtk::CellRenderer* cell = nullptr;
  if (!icon_view.get_cursor(path, cell) || path.empty()) return false;
  on_cell_toggled(path.to_string());
  return true;
}

bool RenamerWindow::on_iconview_focus_in(GdkEventFocus*) {
  // The focus mark sits on the cursor's item: give it one to sit on.
  Gtk::TreePath path;
  Gtk::CellRenderer* cell = nullptr;
  if ((!icon_view.get_cursor(path, cell) || path.empty()) && !list_store->children().empty())
    icon_view.set_cursor(Gtk::TreePath("0"), false);
  return false;
}
