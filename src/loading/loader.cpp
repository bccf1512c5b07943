#include <optional>
#include <utility>

#include "loading/folder_scan.h"
#include "loading/image_file.h"
#include "loading/thumbnail.h"
#include "metadata/exif_reader.h"
#include "metadata/photo_facts.h"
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
  const int size = static_cast<int>(zoom_scale.get_value());
  // The items must be as wide as the thumbnails this load makes.
  thumbnails.set_zoom(size);
  // Listing the folder is a read too: the loader does it, so that a folder
  // that never answers cannot hold the window.
  scan_pending = true;
  run_loader({}, size, false, folder);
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
                               std::string folder_to_list) {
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
                              thumbnail_size, refresh, run, std::move(folder_to_list));
}

namespace {

// Fills what a full load reads from the file besides the thumbnail.
void fill_details(LoadedItem& item, const std::filesystem::path& path, const ImageFile& file,
                  const ImageHeader& header) {
  item.filename = path.filename().string();
  item.width = header.width;
  item.height = header.height;
  item.file_size = file.size;
  PhotoFacts facts = photo_facts(read_exif_facts(file.bytes.data(), file.bytes.size()), file.mtime);
  item.date_key = facts.capture_key;
  item.date_text = std::move(facts.date_text);
  item.subsec = std::move(facts.subsec);
  item.camera = std::move(facts.camera);
  item.make = std::move(facts.make);
}

}  // namespace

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
                                        bool refresh, unsigned run, std::string folder_to_list) {
  bool open = true;
  if (!folder_to_list.empty()) {
    LoadedItem listing;
    listing.run = run;
    listing.scan = std::make_shared<FolderScan>(scan_folder(folder_to_list));
    files = listing.scan->paths;
    open = hand_over(*link, std::move(listing));
  }
  for (std::size_t i = 0; open && i < files.size() && !link->stop.load(); ++i) {
    LoadedItem item;
    item.file_path = files[i].string();
    item.is_refresh = refresh;
    item.run = run;
    item.given_up = true;
    try {
      std::optional<ImageFile> file = read_image_file(item.file_path);
      std::optional<ImageHeader> header;
      if (file) header = read_image_header(file->bytes);
      std::optional<Thumbnail> thumbnail;
      if (header) thumbnail = make_thumbnail(file->bytes, *header, thumbnail_size);
      if (thumbnail) {
        item.thumbnail = thumbnail->pixbuf;
        if (!refresh) fill_details(item, files[i], *file, *header);
        item.given_up = false;
      }
    } catch (const std::exception&) {
    } catch (const Glib::Exception&) {
    }
    if (item.given_up) item.thumbnail.reset();
    open = hand_over(*link, std::move(item));
  }
  {
    std::lock_guard<std::mutex> lock(link->mutex);
    link->ended = true;
  }
  link->ended_changed.notify_all();
}
