#include <glibmm/convert.h>

#include "actions/terminal_command.h"
#include "actions/trash_restore.h"
#include "names/display_text.h"
#include "names/i18n.h"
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

void RenamerWindow::on_delete_selected() {
  std::vector<std::string> names;
  std::size_t companion_files = 0;
  for (const RowMirror::Row& row : row_mirror->rows())
    if (row.selected) {
      names.push_back(row.name);
      if (const ImageCompanions* c = companions_of(names.back())) companion_files += c->files.own.size();
    }
  if (names.empty()) {
    show_status(_("No image is checked: nothing was moved to the trash."));
    return;
  }
  Gtk::MessageDialog question(*this, _("Move to Trash?"), false, Gtk::MESSAGE_QUESTION,
                              Gtk::BUTTONS_YES_NO, false);
  question.set_secondary_text(trash_question_detail(names, companion_files));
  question.set_default_response(Gtk::RESPONSE_NO);
  if (question.run() != Gtk::RESPONSE_YES) return;
  question.hide();
  UndoStep step;
  std::string failure;
  unsigned long images = 0, companions_trashed = 0;
  // A failure ends the walk at that image: it and the rows after it stay.
  // The labels are worked out once, when every row that goes has gone.
  preview_suspended = true;
  // The rows checked now, after the question: the store's rows keep their
  // iterators while others go.
  std::vector<GtkTreeIter> checked;
  for (const RowMirror::Row& row : row_mirror->rows())
    if (row.selected) checked.push_back(row.iter);
  for (GtkTreeIter& row : checked) {
    gchar* row_path = nullptr;
    gchar* row_name = nullptr;
    gtk_tree_model_get(GTK_TREE_MODEL(list_store->gobj()), &row, columns.col_path.index(), &row_path,
                       columns.col_filename.index(), &row_name, -1);
    const std::string path = row_path ? row_path : "", name = row_name ? row_name : "";
    g_free(row_path);
    g_free(row_name);
    const auto trash = [&](const std::string& file, const std::string& shown) {
      TrashAction action;
      const bool known = trash_action_for(file, action);
      try {
        Gio::File::create_for_path(file)->trash();
      } catch (const Glib::Error& error) {
        failure = fill(_("\u201c%1\u201d could not be moved to the trash: %2"), {display_text(shown), error.what().raw()});
        return false;
      }
      if (known) step.trashed.push_back(action);
      return true;
    };
    if (!trash(path, name)) break;
    ++images;
    // The image is gone: its row goes, whatever becomes of its companions.
    gtk_list_store_remove(list_store->gobj(), &row);
    if (const ImageCompanions* c = companions_of(name)) {
      const std::string folder = Glib::path_get_dirname(path);
      for (const std::string& companion : c->files.own)
        if (trash(Glib::build_filename(folder, companion), companion)) ++companions_trashed;
    }
    if (!failure.empty()) break;
  }
  preview_suspended = false;
  update_preview();
  if (!step.trashed.empty()) {
    step.journal_id = journal.record_trash(current_folder, step.trashed);
    undo_stack.push(step);
    undo_button.set_sensitive(true);
  }
  std::string done = counted("Moved %1 image to the trash.", "Moved %1 images to the trash.", images);
  if (companions_trashed > 0)
    done += " " + counted("%1 companion file went with them.", "%1 companion files went with them.",
                          companions_trashed);
  show_status(failure.empty() ? done + " " + _("Undo brings them back.") : done + " " + failure + ".");
}
