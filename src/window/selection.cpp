#include <string>

#include "names/i18n.h"
#include "window/renamer_window.h"

void RenamerWindow::on_selection_change(bool value) {
  if (runner.running()) return;  // the work took the boxes as they were
  // One change of the whole range: the grid redraws what it shows, and
  // assistive technology is told of the icons shown.
  photos.set_all_selected(value);
  retire_report();
  update_preview();
}

void RenamerWindow::on_cell_toggled(const Glib::ustring& path) {
  if (runner.running()) return;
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
  // The photo under the pointer takes the focus mark, and no check box
  // changes: the entries say that they act on the checked photos.
  const int under = grid.item_at(static_cast<int>(event->x), static_cast<int>(event->y));
  if (under >= 0) {
    grid.grab_focus();
    grid.set_cursor(under, false);
  }
  name_menu_entries();
  context_menu.popup(event->button, event->time);
  return true;
}

bool RenamerWindow::on_grid_popup_menu() {
  // Shift+F10 or the Menu key: beside the focused photo, or the grid's corner.
  name_menu_entries();
  const int at = grid.get_cursor();
  Gdk::Rectangle place(0, 0, 1, 1);
  if (at >= 0) {
    const Box box = grid.item_rect(at);
    place = Gdk::Rectangle(box.x, box.y, box.width, box.height);
  }
  context_menu.popup_at_rect(grid.get_window(), place, Gdk::GRAVITY_CENTER, Gdk::GRAVITY_NORTH_WEST, nullptr);
  return true;
}

void RenamerWindow::name_menu_entries() {
  std::size_t checked = 0, named = 0;
  for (const Photo& photo : photos) {
    checked += photo.selected ? 1 : 0;
    named += photo.selected && !photo.camera_name.empty() && photo.camera_name != photo.filename ? 1 : 0;
  }
  restore_names_item.set_label(named == 0 ? std::string(_("Restore Camera Names"))
                                          : counted("Restore the Camera Names of %1 Checked Photo",
                                                    "Restore the Camera Names of %1 Checked Photos", named));
  restore_names_item.set_sensitive(named > 0);
  open_with_item.set_label(checked == 0   ? _("Open With\u2026")
                           : checked == 1 ? _("Open Checked Photo With\u2026")
                                          : _("Open 1st Checked Photo With\u2026"));
  open_with_item.set_sensitive(checked > 0);
  trash_item.set_label(checked == 0 ? std::string(_("Move Checked Photos to Trash\u2026"))
                                    : counted("Move %1 Checked Photo to Trash\u2026",
                                              "Move %1 Checked Photos to Trash\u2026", checked));
  trash_item.set_sensitive(checked > 0);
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
