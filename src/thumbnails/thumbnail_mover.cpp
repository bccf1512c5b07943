#include "thumbnails/thumbnail_mover.h"

#include <sys/stat.h>

#include "thumbnails/thumbnail_cache.h"

ThumbnailMover::~ThumbnailMover() {
  if (worker.joinable()) worker.join();
}

void ThumbnailMover::move(std::vector<std::pair<std::string, std::string>> renames) {
  if (renames.empty()) return;
  if (worker.joinable()) worker.join();
  worker = std::thread([renames = std::move(renames)] {
    std::vector<std::pair<std::string, std::string>> moved;
    moved.reserve(renames.size());
    for (const auto& [from, to] : renames) {
      struct stat st {};
      if (::lstat(to.c_str(), &st) == 0 && ::lstat(from.c_str(), &st) != 0) moved.emplace_back(from, to);
    }
    move_cached_thumbnails(moved);
  });
}
