#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

// Which movie of a folder is which still's Live Photo movie.
struct LivePairs {
  std::unordered_map<std::string, std::string> movie_of;  // still's name: its movie's
  // Names of a still and a movie of one stem that are not a pair, each
  // with the other's name: their content identifiers differ.
  std::unordered_map<std::string, std::string> refused;
};

// stills are the folder's HEIC, HEIF and JPEG names, movies its MOV and MP4
// names; identifier(name) reads a file's content identifier (empty when it
// has none) and is asked only of files that may pair. A movie pairs with
// the one still of its stem (or of its stem without "_HEVC") unless both
// carry identifiers that differ; a movie with an identifier and no still
// by name pairs with the one still that carries the same. Each still has
// most one movie; a copy's suffix ("IMG_1 (2).MOV") is never taken off.
LivePairs pair_live_photos(const std::vector<std::string>& stills, const std::vector<std::string>& movies,
                           const std::function<std::string(const std::string&)>& identifier);
