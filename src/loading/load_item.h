#pragma once

#include <atomic>
#include <string>
#include <unordered_map>

#include <vector>

#include "loading/loaded_item.h"
#include "model/photo.h"

// What a window already holds of a folder, by file, with thumbnails of the
// box the reload asks for: a reload after a batch or an undo takes them and
// the details from here instead of decoding.
struct KnownFiles {
  std::unordered_map<FileIdentity, LoadedItem, FileIdentityHash> items;
  // The window's rows, handed over whole: index() files them by identity
  // on the loader's thread, not the window's.
  std::vector<Photo> rows;
  int box = 0;  // the thumbnails' square of the reload
  void index();
};

// One file, as a folder load (details too) or a zoom refresh (the
// thumbnail only) needs it. given_up is set when it cannot be shown. The
// decode waits for room in the shared decode budget; stop ends the wait.
LoadedItem load_item(const std::string& path, int box, bool refresh, const KnownFiles* known,
                     const std::atomic<bool>& stop);
