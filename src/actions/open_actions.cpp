/*
 * Hands images and folders to other programs through Gio: an activated row to the default
 * application, the first checked row to one the user picks, the current folder to a terminal.
 */
#include <glibmm/convert.h>

#include "actions/terminal_command.h"
#include "window/renamer_window.h"

void RenamerWindow::on_item_activated(const Gtk::TreePath& path) {
  Gtk::TreeIter row = list_store->get_iter(path);
  if (!row) return;
  const std::string uri = Glib::filename_to_uri(row->get_value(columns.col_path));
  Gio::AppInfo::launch_default_for_uri(uri);
}

void RenamerWindow::on_open_with_clicked() {
  std::string file_path;
  flush_checks();
  for (const auto& row : list_store->children()) {
    if (row.get_value(columns.col_selected)) {
      file_path = row.get_value(columns.col_path);
      break;
    }
  }
  // Empty when no row is checked, so the chooser always has a file.
  if (file_path.empty()) return;
  Gtk::AppChooserDialog dialog(Gio::File::create_for_path(file_path), *this);
  if (dialog.run() != Gtk::RESPONSE_OK) return;
  Glib::RefPtr<Gio::AppInfo> app = dialog.get_app_info();
  if (!app) return;
  std::vector<Glib::RefPtr<Gio::File>> files{Gio::File::create_for_path(file_path)};
  app->launch(files);
}

void RenamerWindow::launch_terminal() {
  if (current_folder.empty()) return;
  auto app = Gio::AppInfo::create_from_commandline(terminal_command_line(current_folder), "Terminal",
                                                   Gio::APP_INFO_CREATE_NONE);
  app->launch(std::vector<Glib::RefPtr<Gio::File>>{});
}
