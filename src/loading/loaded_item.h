#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <gdkmm/pixbuf.h>

#include "loading/folder_scan.h"
#include "names/file_identity.h"

// The loader's result for one file, copied from the loader thread to the UI.
struct LoadedItem {
  std::string file_path;
  std::string filename;
  std::string name_key;  // made by the worker: a folder's worth cost the window 0.1-0.3 s
  std::string date_text;
  long long date_key = 0;  // the capture date's key: one scale for EXIF and file dates
  std::string subsec, camera, make, serial, zone, shot_settings;
  Glib::RefPtr<Gdk::Pixbuf> thumbnail;
  int box = 0;  // the square the thumbnail was made to fit
  int width = 0;
  int height = 0;
  std::uintmax_t file_size = 0;
  bool raw_preview = false;  // the thumbnail is the preview a camera embedded in its RAW
  double video_seconds = -1;  // a clip's duration; negative for a photo
  bool no_preview = false;    // a photo shown with a stand-in: no picture of it could be had
  FileIdentity key;  // of the file that was read: the same file again, whatever its name
  bool is_refresh = false;
  // Which loader run made the item: the hand-off drops other runs' items.
  unsigned run = 0;
  // The loader gave up on the file: it becomes no row but still counts,
  // so that the progress of the load reaches its end.
  bool given_up = false;
  // Set on the first item of a folder load only: the folder's listing.
  std::shared_ptr<FolderScan> scan;
};
