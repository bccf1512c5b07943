#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>

#include "loading/folder_scan.h"
#include "names/display_text.h"
#include "names/file_identity.h"
#include "names/i18n.h"
#include "renaming/row_places.h"
#include "window/renamer_window.h"

void RenamerWindow::on_open_folder_clicked() {
  if (runner.running()) return;
  Gtk::FileChooserDialog dialog(*this, _("Open"), Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER);
  dialog.set_show_hidden(true);
  // Where the user was, else where photos are kept, else home: a typed
  // name then means something, as it does not under "Recent".
  const char* pictures = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES);
  std::error_code ec;
  const auto is_folder = [&](const std::string& f) { return !f.empty() && std::filesystem::is_directory(f, ec); };
  const std::string start = is_folder(session.folder)          ? session.folder
                            : is_folder(remembered.last_folder) ? remembered.last_folder
                            : pictures && is_folder(pictures)   ? pictures
                                                                : Glib::get_home_dir();
  dialog.set_current_folder(start);
  dialog.add_button(_("Cancel"), Gtk::RESPONSE_CANCEL);
  dialog.add_button(_("Open"), Gtk::RESPONSE_OK);
  if (dialog.run() != Gtk::RESPONSE_OK) return;
  session.rows_to_restore.clear();  // a new folder starts afresh
  start_loading_folder(dialog.get_filename());
}

void RenamerWindow::start_loading_folder(std::string folder) { load_folder(std::move(folder)); }

void RenamerWindow::load_folder(std::string folder,
                                std::optional<std::unordered_map<std::string, RenameJournal::CameraName>> camera_names) {
  const int size = static_cast<int>(zoom_scale.get_value());
  const int box = size * std::max(1, get_scale_factor());
  // What the folder shown before held goes with the loader's thread, which
  // frees it there: 20,000 files' worth held the window for 20-40 ms.
  struct Leftovers {
    PhotoList::Rows rows;
    decltype(session.names) names;
    decltype(session.companions) companions;
    decltype(session.scan) scan;
    decltype(session.pending) pending;
  };
  auto leftovers = std::make_shared<Leftovers>();
  // Items of the previous run must not land on the new rows.
  loader.stop();
    // The same folder again (after a batch, an undo): what did not change is
  // not read again.
  std::shared_ptr<KnownFiles> known;
  if (folder == session.folder && !photos.empty()) {
    known = std::make_shared<KnownFiles>();
    // Thumbnails let go come back when their rows show, as after a scroll.
    known->rows = photos.take_all();
    known->box = box;
  } else {
    leftovers->rows = photos.take_all();
  }
  if (folder != session.folder) keeper.forget_failures();
  session.folder = folder;
  folder_watch.watch(folder);
  // The listing this load makes shows all that was heard until now: the
  // window's own renames, and what others did meanwhile.
  folder_watch.forget_heard();
  remember_later();  // the folder the chooser starts in next time
  placeholder_label.hide();
  if (folder != session.journal_folder) open_journal(folder);
  session.camera_names = camera_names ? std::move(*camera_names) : session.journal.camera_names(folder);
  update_preview();  // no labels, no clashes
  leftovers->scan = std::move(session.scan);
  leftovers->pending = std::move(session.pending);
  session.pending.clear();

  preview.forget_planned();
  leftovers->names = std::move(session.names);
  session.names.clear();
  leftovers->companions = std::move(session.companions);
  session.companions.clear();
  // The items must be as wide as the thumbnails this load makes.
  thumbnails.set_zoom(size);
  // Listing the folder is a read too: the loader does it, so that a folder
  // that never answers cannot hold the window.
  session.scan_pending = true;
  run_loader({}, box, false, folder, std::move(known), std::move(leftovers));
}

void RenamerWindow::on_folder_changed(std::set<std::string> names) {
  // The window's own work changes the folder too, and shows it again after;
  // what others did meanwhile is looked at once that is over.
  if (runner.running() || load_running() || session.scan_pending) {
    for (const std::string& name : names) folder_watch.heard(name);
    return;
  }
  // A look at each name is a call to the disk on this thread: past a few
  // hundred, the loader's listing looks instead.
  constexpr std::size_t most_looked_at = 256;
  bool stale = names.size() > most_looked_at;
  for (auto it = names.begin(); it != names.end() && !stale; ++it) {
    const std::string path = (std::filesystem::path(session.folder) / *it).string();
    const std::optional<FileIdentity> now = identity_of(path);
    if (const std::optional<std::size_t> row = photos.find(path))
      stale = !now || !still_the_file(photos[*row].identity, *now, session.camera_names_by_inode);
    else
      stale = (session.names.contains(*it) && !session.gone_since_listing.count(*it)) != now.has_value();
  }
  if (!stale) return;
  // Shown again as a batch leaves it: each row keeps its place and its box.
  RowsShown shown = rows_shown();
  session.rows_to_restore = places_after(shown, UndoStep(), false);
  load_folder(session.folder);
}

void RenamerWindow::apply_scan(const std::shared_ptr<FolderScan>& listing) {
  FolderScan& scan = *listing;
  session.scan_pending = false;
  session.items_done = 0;
  if (!scan.error.empty()) {
    session.items_total = 0;
    progress_bar.hide();
    apply_button.set_sensitive(true);
    session.announce_pending = false;
    folder_error = scan.error;
    show_folder_status(scan.error);
    return;
  }
  // The preview's view of names outside the batch: one listing per load,
  // taken whole.
  preview.forget_planned();
  session.names = std::move(scan.entry_names);
  session.gone_since_listing.clear();
  for (const auto& [image, files] : scan.companions)
    session.companions.emplace(image, ImageCompanions{files, companions_note(image, files)});
  session.other_files = scan.other_files;
  session.without_preview.clear();
  session.companion_files = scan.companion_files;
  session.windows_names = scan.windows_names;
  session.camera_names_by_inode = scan.inodes_last;
  session.scan = listing;
  session.pending = std::move(scan.path_set);
  scan.path_set.clear();
  session.items_total = static_cast<int>(scan.paths.size());
  if (scan.paths.empty()) {
    progress_bar.hide();
    apply_button.set_sensitive(true);
    announce_folder();
  }
}

void RenamerWindow::announce_folder() {
  if (!session.announce_pending) return;
  session.announce_pending = false;
  folder_error.clear();
  show_folder_status(folder_text());
  // The photos without a preview, by name, where the count of them is read.
  std::sort(session.without_preview.begin(), session.without_preview.end());
  std::string names;
  for (std::size_t i = 0; i < session.without_preview.size() && i < 40; ++i)
    names += (names.empty() ? "" : "\n") + display_text(session.without_preview[i]);
  if (session.without_preview.size() > 40) names += "\n\u2026";
  status_bar.set_tooltip_text(names);
  focus_given_file();
  offer_preset();
}

std::string RenamerWindow::folder_text() const {
  const auto images = photos.size();
  std::string text = images == 0 ? std::string(_("No photos")) : counted("%1 photo", "%1 photos", images);
  if (session.companion_files > 0)
    text += " " + counted("(%1 companion file with them)", "(%1 companion files with them)",
                          static_cast<unsigned long>(session.companion_files));
  if (!session.without_preview.empty())
    text += "; " + counted("%1 photo without a preview", "%1 photos without a preview",
                           static_cast<unsigned long>(session.without_preview.size()));
  if (session.other_files > 0)
    text += "; " + counted("%1 other file not shown", "%1 other files not shown",
                           static_cast<unsigned long>(session.other_files));
  return text;
}

void RenamerWindow::run_loader(std::vector<std::filesystem::path> files, int thumbnail_size, bool refresh,
                               std::string folder_to_list, std::shared_ptr<KnownFiles> known,
                               std::shared_ptr<void> leftovers) {
  session.items_total = static_cast<int>(files.size());
  session.items_done = 0;
  const bool nothing = files.empty() && folder_to_list.empty();
  // A run without files ends without any drain to hide a bar that an
  // interrupted run left showing.
  if (files.empty()) progress_bar.hide();
  apply_button.set_sensitive(nothing);
  keeper.other_run_started();
  loader.start(std::move(files), thumbnail_size, refresh, std::move(folder_to_list), std::move(known),
               std::move(leftovers));
}

