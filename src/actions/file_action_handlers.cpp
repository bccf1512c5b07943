#include <glibmm/convert.h>

#include "actions/terminal_command.h"
#include "actions/trash_restore.h"
#include "names/display_text.h"
#include "names/i18n.h"
#include "window/renamer_window.h"

void RenamerWindow::on_item_activated(const Gtk::TreePath& path) {
  if (path.size() != 1 || path[0] < 0 || static_cast<std::size_t>(path[0]) >= photos.size()) return;
  const std::string uri = Glib::filename_to_uri(photos[static_cast<std::size_t>(path[0])].path);
  Gio::AppInfo::launch_default_for_uri(uri);
}

void RenamerWindow::on_open_with_clicked() {
  std::string file_path;
  for (const Photo& photo : photos) {
    if (photo.selected) {
      file_path = photo.path;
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
  if (session.folder.empty()) return;
  auto app = Gio::AppInfo::create_from_commandline(terminal_command_line(session.folder), "Terminal",
                                                   Gio::APP_INFO_CREATE_NONE);
  app->launch(std::vector<Glib::RefPtr<Gio::File>>{});
}

void RenamerWindow::on_delete_selected() {
  std::vector<std::string> names;
  std::size_t companion_files = 0;
  for (const Photo& photo : photos)
    if (photo.selected) {
      names.push_back(photo.filename);
      if (const ImageCompanions* c = preview.companions_of(names.back())) companion_files += c->files.own.size();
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
  // The rows checked now, after the question; those trashed go at the end
  // in one change, and the labels are worked out once.
  std::vector<std::size_t> checked, gone;
  for (std::size_t i = 0; i < photos.size(); ++i)
    if (photos[i].selected) checked.push_back(i);
  // Journaled a file at a time, each just before it goes: a trash of
  // thousands cut short by a crash is still undone as far as it went.
  const long long journal_step = session.journal.begin_trash(session.folder);
  std::size_t seq = 0;
  for (const std::size_t row : checked) {
    const std::string path = photos[row].path, name = photos[row].filename;
    const auto trash = [&](const std::string& file, const std::string& shown) {
      TrashAction action;
      const bool known = trash_action_for(file, action);
      const std::size_t at = seq++;
      if (known) session.journal.trash_going(journal_step, at, action);
      try {
        Gio::File::create_for_path(file)->trash();
      } catch (const Glib::Error& error) {
        if (known) session.journal.trash_stayed(journal_step, at);
        failure = fill(_("\u201c%1\u201d could not be moved to the trash: %2"), {display_text(shown), error.what().raw()});
        return false;
      }
      if (known) step.trashed.push_back(action);
      return true;
    };
    if (!trash(path, name)) break;
    ++images;
    // The image is gone: its row goes, whatever becomes of its companions.
    gone.push_back(row);
    if (const ImageCompanions* c = preview.companions_of(name)) {
      const std::string folder = Glib::path_get_dirname(path);
      for (const std::string& companion : c->files.own)
        if (trash(Glib::build_filename(folder, companion), companion)) ++companions_trashed;
    }
    if (!failure.empty()) break;
  }
  photos.remove(std::move(gone));  // and a preview, when any went
  session.journal.end_trash(journal_step, !step.trashed.empty());
  if (!step.trashed.empty()) {
    step.journal_id = journal_step;
    session.undo_stack.push(step);
    undo_button.set_sensitive(true);
  }
  std::string done = counted("Moved %1 image to the trash.", "Moved %1 images to the trash.", images);
  if (companions_trashed > 0)
    done += " " + counted("%1 companion file went with them.", "%1 companion files went with them.",
                          companions_trashed);
  show_status(failure.empty() ? done + " " + _("Undo brings them back.") : done + " " + failure + ".");
}
