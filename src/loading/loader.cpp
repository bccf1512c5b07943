#include <algorithm>
#include <optional>
#include <utility>

#include "loading/decode_budget.h"
#include "loading/folder_scan.h"
#include "loading/load_item.h"
#include "metadata/exif_reader.h"
#include "names/i18n.h"
#include "window/renamer_window.h"

void RenamerWindow::on_open_folder_clicked() {
  Gtk::FileChooserDialog dialog(*this, _("Open"), Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER);
  dialog.set_show_hidden(true);
  // Where the user was, else where photos are kept, else home: a typed
  // name then means something, as it does not under "Recent".
  const char* pictures = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES);
  const std::string start = !current_folder.empty() && std::filesystem::is_directory(current_folder)
                                ? current_folder
                                : pictures && std::filesystem::is_directory(pictures) ? pictures : Glib::get_home_dir();
  dialog.set_current_folder(start);
  dialog.add_button(_("Cancel"), Gtk::RESPONSE_CANCEL);
  dialog.add_button(_("Open"), Gtk::RESPONSE_OK);
  if (dialog.run() != Gtk::RESPONSE_OK) return;
  rows_to_restore.clear();  // a new folder starts afresh
  start_loading_folder(dialog.get_filename());
}

void RenamerWindow::start_loading_folder(std::string folder) {
  const int size = static_cast<int>(zoom_scale.get_value());
  const int box = size * std::max(1, get_scale_factor());
  // The same folder again (after a batch, an undo): what did not change is
  // not read again.
  std::shared_ptr<KnownFiles> known;
  if (folder == current_folder && loaded_box == box && !loaded_files.empty()) {
    known = std::make_shared<KnownFiles>();
    known->box = box;
    for (auto& [path, item] : loaded_files)
      if (item.thumbnail) known->items.emplace(item.key, std::move(item));
  }
  loaded_files.clear();
  loaded_box = box;
  current_folder = folder;
  placeholder_label.hide();
  if (folder != journal_folder) open_journal(folder);
  // Items of the previous run must not land on the new rows, and its
  // thread must be gone before the store it filled is cleared.
  stop_loader();
  preview_suspended = true;
  thumbnails.clear(list_store);
  preview_suspended = false;
  update_preview();
  row_locator.invalidate();
  load_paths.clear();
  load_pending.clear();

  folder_names.clear();
  folder_companions.clear();
  // The items must be as wide as the thumbnails this load makes.
  thumbnails.set_zoom(size);
  // Listing the folder is a read too: the loader does it, so that a folder
  // that never answers cannot hold the window.
  scan_pending = true;
  run_loader({}, box, false, folder, std::move(known));
}

void RenamerWindow::apply_scan(const FolderScan& scan) {
  scan_pending = false;
  items_done = 0;
  if (!scan.error.empty()) {
    items_total = 0;
    progress_bar.hide();
    apply_button.set_sensitive(true);
    announce_pending = false;
    show_status(scan.error);
    return;
  }
  // The preview's view of names outside the batch: one listing per load.
  folder_names.insert(scan.entry_names.begin(), scan.entry_names.end());
  for (const auto& [image, files] : scan.companions)
    folder_companions.emplace(image, ImageCompanions{files, companions_note(image, files)});
  other_files = scan.other_files;
  load_paths = scan.paths;
  for (const auto& p : load_paths) load_pending.insert(p.string());
  items_total = static_cast<int>(scan.paths.size());
  if (scan.paths.empty()) {
    progress_bar.hide();
    apply_button.set_sensitive(true);
    announce_folder();
  }
}

void RenamerWindow::announce_folder() {
  if (!announce_pending) return;
  announce_pending = false;
  const auto images = list_store->children().size();
  std::string text = images == 0 ? std::string(_("No images")) : counted("%1 image", "%1 images", images);
  if (other_files > 0)
    text += "; " + counted("%1 other file not shown", "%1 other files not shown",
                           static_cast<unsigned long>(other_files));
  show_status(text);
}

void RenamerWindow::stop_loader() {
  if (!loader_link) return;
  loader_link->stop.store(true);
  bool ended = false;
  {
    // A loader between files ends at once. One stuck in a read (a hung
    // network folder, a failing card) is let go: it finds the window gone
    // when the read returns, and its items are never seen.
    std::unique_lock<std::mutex> lock(loader_link->mutex);
    ended = loader_link->ended_changed.wait_for(lock, std::chrono::milliseconds(100),
                                                [&] { return loader_link->ended; });
    loader_link->window = nullptr;
  }
  if (loader_thread.joinable()) {
    if (ended)
      loader_thread.join();
    else
      loader_thread.detach();
  }
  loader_link.reset();
}

void RenamerWindow::run_loader(std::vector<std::filesystem::path> files, int thumbnail_size, bool refresh,
                               std::string folder_to_list, std::shared_ptr<const KnownFiles> known) {
  init_metadata_library();
  items_total = static_cast<int>(files.size());
  items_done = 0;
  const bool nothing = files.empty() && folder_to_list.empty();
  // A run without files ends without any drain to hide a bar that an
  // interrupted run left showing.
  if (files.empty()) progress_bar.hide();
  apply_button.set_sensitive(nothing);
  stop_loader();
  const unsigned run = ++loader_run;
  loader_link = std::make_shared<LoaderLink>();
  loader_link->window = this;
  loader_thread = std::thread(&RenamerWindow::worker_thread_logic, loader_link, std::move(files),
                              thumbnail_size, refresh, run, std::move(folder_to_list), std::move(known));
}

namespace {

// Hands an item to the window, unless the window has let go of this loader.
bool hand_over(LoaderLink& link, LoadedItem&& item) {
  std::lock_guard<std::mutex> lock(link.mutex);
  if (!link.window) return false;
  {
    std::lock_guard<std::mutex> queue_lock(link.window->queue_mutex);
    link.window->item_queue.push_back(std::move(item));
  }
  link.window->dispatcher.emit();
  return true;
}

}  // namespace

void RenamerWindow::worker_thread_logic(std::shared_ptr<LoaderLink> link,
                                        std::vector<std::filesystem::path> files, int thumbnail_size,
                                        bool refresh, unsigned run, std::string folder_to_list,
                                        std::shared_ptr<const KnownFiles> known) {
  bool open = true;
  if (!folder_to_list.empty()) {
    LoadedItem listing;
    listing.run = run;
    listing.scan = std::make_shared<FolderScan>(scan_folder(folder_to_list));
    files = listing.scan->paths;
    open = hand_over(*link, std::move(listing));
  }
  // Files are decoded on every core, each worker taking the next file; the
  // results are handed over in the listing's order, by whichever worker
  // completes the next one due.
  struct Pool {
    std::mutex mutex;
    std::vector<std::optional<LoadedItem>> done;
    std::size_t next_due = 0;
    std::atomic<std::size_t> next_file{0};
    std::atomic<bool> open{true};
  } pool;
  pool.open = open;
  pool.done.resize(files.size());
  const auto work = [&] {
    for (;;) {
      const std::size_t i = pool.next_file.fetch_add(1);
      if (i >= files.size() || link->stop.load() || !pool.open.load()) return;
      LoadedItem item = load_item(files[i].string(), thumbnail_size, refresh, known.get(), link->stop);
      item.run = run;
      std::lock_guard<std::mutex> lock(pool.mutex);
      pool.done[i] = std::move(item);
      while (pool.open.load() && pool.next_due < files.size() && pool.done[pool.next_due]) {
        if (!hand_over(*link, std::move(*pool.done[pool.next_due]))) pool.open = false;
        pool.done[pool.next_due++].reset();
      }
    }
  };
  const unsigned helpers = static_cast<unsigned>(std::min<std::size_t>(loader_threads(), files.size())) - (files.empty() ? 0 : 1);
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < helpers; ++t) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
  {
    std::lock_guard<std::mutex> lock(link->mutex);
    link->ended = true;
  }
  link->ended_changed.notify_all();
}
