/*
 * Handles what the user does to files from the window: opening a photo in its default program or a
 * chosen one, starting a terminal in the folder, and moving the checked photos with their
 * companions to the trash. The trash runs in two halves. on_delete_selected asks, opens a journal
 * step and hands the groups to runner; trash_finished then takes the outcome, drops the rows, and
 * pushes an undo step tied to the same journal id.
 */
#include <glibmm/convert.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "actions/terminal_command.h"
#include "actions/trash_files.h"
#include "actions/trash_restore.h"
#include "names/display_text.h"
#include "names/i18n.h"
#include "window/renamer_window.h"

void RenamerWindow::on_item_activated(const Gtk::TreePath& path) {
  // The photos form a flat list, so a path of any other depth names no photo; the sign is tested
  // before the cast, which would turn -1 into a huge index.
  if (path.size() != 1 || path[0] < 0 || static_cast<std::size_t>(path[0]) >= photos.size()) return;
  const std::string uri = Glib::filename_to_uri(photos[static_cast<std::size_t>(path[0])].path);
  Gio::AppInfo::launch_default_for_uri(uri);
}

void RenamerWindow::on_open_with_clicked() {
  std::string file_path;
  // The first checked photo alone is opened, however many are checked; with none checked file_path
  // stays empty and nothing happens.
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
  if (runner.running()) return;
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
  // The dialog is a local that lives until this method returns, so it is hidden before the work
  // starts.
  question.hide();
  if (runner.running()) return;  // one began while the question was open
  std::vector<TrashGroup> groups;
  for (const Photo& photo : photos)
    if (photo.selected) {
      groups.push_back({photo.path, photo.filename, {}});
      if (const ImageCompanions* c = preview.companions_of(photo.filename)) groups.back().companions = c->files.own;
    }
  // Journaled a file at a time, each just before it goes: a trash of
  // thousands cut short by a crash is still undone as far as it went.
  RenameJournal* journal = &session.journal;
  const long long journal_step = journal->begin_trash(session.folder);
  auto outcome = std::make_shared<TrashOutcome>();
  // outcome is shared by both lambdas: the first fills it, the second reads it once the work is
  // over. The first takes the groups by move but only the journal's address, so session.journal
  // has to outlive the run.
  runner.start(
      [groups = std::move(groups), journal, journal_step, outcome](RunWatch& watch) {
        const TrashLog log{[&](std::size_t seq, const TrashAction& file) { journal->trash_going(journal_step, seq, file); },
                           [&](std::size_t seq) { journal->trash_stayed(journal_step, seq); }};
        *outcome = trash_groups(groups, log, &watch);
        journal->end_trash(journal_step, !outcome->trashed.empty());
      },
      [this, journal_step, outcome] { trash_finished(journal_step, *outcome); });
  show_batch_running(true);
}

void RenamerWindow::trash_finished(long long journal_step, TrashOutcome& outcome) {
  // work_ended() is asked first but its answer is used last, so the rows, the undo step and the
  // status are settled before the window closes.
  const bool then_close = work_ended();
  // The rows of the images that went leave in one change, and the labels
  // are worked out once.
  std::vector<std::size_t> gone;
  gone.reserve(outcome.gone.size());
  for (const std::string& path : outcome.gone)
    if (const std::optional<std::size_t> row = photos.find(path)) gone.push_back(*row);
  std::sort(gone.begin(), gone.end());
  photos.remove(std::move(gone));  // and a preview, when any went
  // Not another program's doing, when the folder's watch hears of them.
  for (const TrashAction& a : outcome.trashed)
    session.gone_since_listing.insert(std::filesystem::path(a.original_path).filename().string());
  // The loop above has to come first, since the move below takes outcome.trashed away; trash_text
  // uses only the counts, the failure and the stopped flag.
  if (!outcome.trashed.empty()) {
    UndoStep step;
    step.trashed = std::move(outcome.trashed);
    step.journal_id = journal_step;
    session.undo_stack.push(std::move(step));
    undo_button.set_sensitive(true);
  }
  show_status(trash_text(outcome));
  if (then_close) close();
}
