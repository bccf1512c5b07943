#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include <gdkmm/pixbuf.h>

#include "model/row_order.h"
#include "model/row_state.h"
#include "names/file_identity.h"
#include "names/name_set.h"

// The name a batch will give a photo, as its label shows it.
struct PhotoLabel {
  std::string name;
  RowState state = RowState::Unchanged;
  bool planned = false;  // no preview has named the row yet
  bool with_note = false;  // its companions go with it: the information line names them
};

// A check box that the planner's thread reads while the window's sets it:
// a plan that read it just before it changed is replaced by the next one.
class CheckBox {
public:
  CheckBox(bool on = true) : on(on) {}  // NOLINT(google-explicit-constructor): a bool in all but its reads
  CheckBox(const CheckBox& o) : on(bool(o)) {}
  CheckBox& operator=(const CheckBox& o) { return *this = bool(o); }
  CheckBox& operator=(bool value) {
    on.store(value, std::memory_order_relaxed);
    return *this;
  }
  operator bool() const { return on.load(std::memory_order_relaxed); }  // NOLINT(google-explicit-constructor)

private:
  std::atomic<bool> on;
};

// One photo of the folder, as the window shows it and every action reads
// it: its file, what was read of it, its check box and its thumbnail. The
// photo list holds each by value, and its label beside it; nothing else
// keeps a copy.
struct alignas(64) Photo {
  // What every preview reads shares the first cache line: at 20,000 rows
  // each further line read is another miss per row.
  std::string filename;  // the file's current name
  std::size_t name_hash = HashedName("").hash;  // of filename, as HashedName has it
  CheckBox selected = true;  // it takes part in batches and file actions

private:
  friend class PhotoList;
  mutable bool listed = false;
  mutable std::uint64_t listed_version = 0;

public:
  std::string path;  // the folder joined with filename
  SortKey key;       // the name's collation key; key.date is the capture date's key, its camera's offset added
  long long shot = 0;  // the capture date's key as the camera's clock wrote it
  std::uint32_t camera_index = 0;  // its camera, among the folder's
  std::string info;  // "2023:05:17 14:22:05 | 800x600 | 150KB"
  std::string companions_note;  // " | +CR2 +XMP", shown while companions go along
  std::string subsec, camera, make;  // what the pattern's fields read besides the date
  std::string serial;  // the body's, which tells two cameras of one model apart
  std::string shot_settings;  // lens, focal length, ISO, aperture, shutter, packed
  std::string camera_name;    // its name before any batch renamed it; empty when none did
  Glib::RefPtr<Gdk::Pixbuf> thumbnail;  // none while let go far from the screen
  int thumbnail_box = 0;  // the square it was made to fit, in pixels

  // What was read of the file, so that a reload after a batch finds it
  // again under its new name instead of decoding it.
  std::string date_text;
  int width = 0, height = 0;
  std::uintmax_t file_size = 0;
  bool raw_preview = false;
  double video_seconds = -1;  // a clip's duration; negative for a photo
  bool no_preview = false;    // shown with a stand-in
  FileIdentity identity;

  // Whether the folder lists the name: remembered until either changes,
  // since a look-up in 20,000 names for every row was a quarter of a preview.
  // Asked by one thread at a time: the planner's, while it plans.
  bool listed_in(const FolderNames& names) const {
    if (listed_version != names.version()) {
      listed = names.contains(HashedName(filename, name_hash));
      listed_version = names.version();
    }
    return listed;
  }
};
