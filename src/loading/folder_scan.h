#pragma once

#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "names/companions.h"

struct FolderScan {
  std::vector<std::filesystem::path> paths;  // in the listing order
  std::vector<std::string> entry_names;      // every entry, images or not
  int other_files = 0;                       // files that are not images: not shown
  // By image name: the RAWs and sidecars found beside it in this listing.
  std::unordered_map<std::string, Companions> companions;
  std::string error;                         // plain words; empty when listed
};

// The folder's image files, not recursively, without testing entry types.
FolderScan scan_folder(const std::string& folder);
