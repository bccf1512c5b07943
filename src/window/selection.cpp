#include <string>

#include <glibmm/main.h>

#include "window/renamer_window.h"

namespace {

// Check boxes written to the store in one go while the window is idle: a
// millisecond or so.
constexpr std::size_t checks_per_idle = 2000;

}  // namespace

void RenamerWindow::on_selection_change(bool value) {
  // What the screen shows is written now, the rest when the window is
  // idle. Assistive technology too is told of the rows shown; whatever
  // reads a check box of the others, it included, writes them first. With a
  // reader that held an icon of every row, writing all 20,000 at once took
  // 30 ms.
  const ItemRange shown = grid.visible_range();
  thumbnails.update_checks([&] {
    const RowMirror::Rows rows = row_mirror->rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].selected == value) continue;
      const bool on_screen = static_cast<int>(i) >= shown.first && static_cast<int>(i) < shown.last;
      if (on_screen)
        row_mirror->set_selected(i, value);
      else
        row_mirror->set_selected_later(i, value);
    }
  });
  if (row_mirror->selected_unwritten() > 0 && !checks_due.connected())
    checks_due = Glib::signal_idle().connect(sigc::mem_fun(*this, &RenamerWindow::on_checks_due),
                                             Glib::PRIORITY_DEFAULT_IDLE);
  update_preview();
}

bool RenamerWindow::on_checks_due() {
  thumbnails.update_checks([&] { row_mirror->write_some_selected(checks_per_idle); });
  return row_mirror->selected_unwritten() > 0;
}

void RenamerWindow::flush_checks() {
  checks_due.disconnect();
  if (row_mirror->selected_unwritten() > 0) thumbnails.update_checks([&] { row_mirror->write_all_selected(); });
}

void RenamerWindow::flush_check_of(const Gtk::TreeModel::const_iterator& row) {
  if (row_mirror->selected_unwritten() == 0) return;
  const Gtk::TreePath path = list_store->get_path(row);
  if (path.size() != 1) return;
  const auto i = static_cast<std::size_t>(path[0]);
  thumbnails.update_checks([&] { row_mirror->write_selected(i, i + 1); });
}

void RenamerWindow::on_cell_toggled(const Glib::ustring& path) {
  // The flat list's paths are row numbers; anything else names no row.
  if (path.empty() || path.size() > 9 || path.raw().find_first_not_of("0123456789") != std::string::npos) return;
  const std::size_t row = std::stoul(path.raw());
  const RowMirror::Rows rows = row_mirror->rows();
  if (row >= rows.size()) return;
  const bool selected = rows[row].selected;  // the store's may not be written yet
  thumbnails.update_checks([&] { row_mirror->set_selected(row, !selected); });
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
  if (grid.get_cursor() < 0 && !list_store->children().empty()) grid.set_cursor(grid.visible_range().first, false);
  return false;
}
