#pragma once

#include <atomic>
#include <string>
#include <unordered_map>

#include "loading/loaded_item.h"

// What a window already holds of a folder, by file, with thumbnails of the
// box the reload asks for: a reload after a batch or an undo takes them and
// the details from here instead of decoding.
struct KnownFiles {
  std::unordered_map<FileIdentity, LoadedItem, FileIdentityHash> items;
  // What the window held by path, handed over whole: index() files it by
  // identity on the loader's thread, not the window's.
  std::unordered_map<std::string, LoadedItem> by_path;
  void index();
};

// One file, as a folder load (details too) or a zoom refresh (the
// thumbnail only) needs it. given_up is set when it cannot be shown. The
// decode waits for room in the shared decode budget; stop ends the wait.
LoadedItem load_item(const std::string& path, int box, bool refresh, const KnownFiles* known,
                     const std::atomic<bool>& stop);
