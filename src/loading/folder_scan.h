#pragma once

#include <filesystem>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "names/companions.h"
#include "names/name_set.h"

struct FolderScan {
  std::vector<std::filesystem::path> paths;  // in the listing order
  // The names and paths as the window looks them up, made with the listing
  // (on the loader's thread) for the window to take whole: made by the
  // window, 20,000 of each held it for 30-50 ms.
  FolderNames entry_names;                   // every entry, images or not
  std::unordered_set<std::string> path_set;  // paths again
  int other_files = 0;      // files neither shown nor with a photo shown
  int companion_files = 0;  // RAWs and sidecars, shown with their photos
  bool windows_names = false;  // the disk refuses the names Windows refuses
  bool inodes_last = true;     // the disk keeps a file's inode number from mount to mount
  // By image name: the RAWs and sidecars found beside it in this listing.
  std::unordered_map<std::string, Companions> companions;
  // By name: why a still and a movie of one stem are not a Live Photo,
  // for the end of each one's information line.
  std::unordered_map<std::string, std::string> unpaired_notes;
  std::string error;                         // plain words; empty when listed
};

// The folder's image and video files, not recursively, without testing
// entry types. A Live Photo's movie is its still's companion, not a file of
// its own: its content identifier, and its still's, are read here.
FolderScan scan_folder(const std::string& folder);
