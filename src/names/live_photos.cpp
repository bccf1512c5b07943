/*
 * Pairs stills with movies in two passes: by stem, then by content identifier for the movies left
 * over. Both passes read identifiers through one cache and write to the same LivePairs. The first
 * pass must be complete before the second, which indexes only the stills that are still free.
 */
#include "names/live_photos.h"

#include <algorithm>
#include <unordered_set>

#include "names/name_parts.h"

namespace {

bool ends_hevc(const std::string& stem) {
  // A stem that is only "_HEVC" does not count, as nothing would be left of it without the suffix.
  if (stem.size() <= 5) return false;
  std::string tail = stem.substr(stem.size() - 5);
  for (char& c : tail)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return tail == "_HEVC";
}

}  // namespace

LivePairs pair_live_photos(const std::vector<std::string>& stills, const std::vector<std::string>& movies,
                           const std::function<std::string(const std::string&)>& identifier) {
  LivePairs pairs;
  if (movies.empty() || stills.empty()) return pairs;
  // The pointers lead into stills, which stays unchanged for the whole call.
  std::unordered_map<std::string, std::vector<const std::string*>> by_stem;
  for (const std::string& still : stills) by_stem[stem_of(still)].push_back(&still);
  std::unordered_map<std::string, std::string> known;
  // Asks identifier once per name and keeps empty answers too. The references stay valid while
  // later calls add entries, since an unordered_map does not move its elements when it grows.
  const auto id_of = [&](const std::string& name) -> const std::string& {
    auto it = known.find(name);
    if (it == known.end()) it = known.emplace(name, identifier(name)).first;
    return it->second;
  };
  std::unordered_set<std::string> paired_movies;
  const auto pair = [&](const std::string& still, const std::string& movie) {
    pairs.movie_of.emplace(still, movie);
    paired_movies.insert(movie);
  };

  // By name: the movie of the still's own stem first, then the "_HEVC" one,
  // so that a still beside both keeps the first.
  std::vector<const std::string*> order;
  for (const std::string& movie : movies) order.push_back(&movie);
  // Being stable, the sort keeps the given order within the plain movies and within the "_HEVC"
  // ones.
  std::stable_sort(order.begin(), order.end(), [](const std::string* a, const std::string* b) {
    return !ends_hevc(stem_of(*a)) && ends_hevc(stem_of(*b));
  });
  for (const std::string* movie : order) {
    const std::string stem = stem_of(*movie);
    auto it = by_stem.find(stem);
    // The suffix comes off only when no still has the whole stem: IMG_1_HEVC.MOV goes to
    // IMG_1_HEVC.HEIC if there is one, else to IMG_1.HEIC.
    if (it == by_stem.end() && ends_hevc(stem)) it = by_stem.find(stem.substr(0, stem.size() - 5));
    if (it == by_stem.end()) continue;
    const std::string& movie_id = id_of(*movie);
    const std::string* chosen = nullptr;
    for (const std::string* still : it->second) {
      if (pairs.movie_of.count(*still)) continue;
      // A movie without an identifier has nothing to compare, so the still is not read for one.
      const std::string& still_id = movie_id.empty() ? std::string() : id_of(*still);
      // Two identifiers that differ outweigh the shared stem. The refusal is noted under both
      // names, and emplace keeps the first one noted for each.
      if (!movie_id.empty() && !still_id.empty() && still_id != movie_id) {
        pairs.refused.emplace(*still, *movie);
        pairs.refused.emplace(*movie, *still);
        continue;
      }
      // Two stills of one stem (a HEIC and its exported JPEG): only an
      // identifier tells which one the movie is of.
      if (it->second.size() > 1 && still_id.empty()) continue;
      chosen = still;
      break;
    }
    if (chosen) pair(*chosen, *movie);
  }

  // By content identifier, whatever the names, for movies still alone.
  std::unordered_map<std::string, const std::string*> still_by_id;
  std::unordered_set<std::string> doubled;
  bool indexed = false;
  for (const std::string& movie : movies) {
    if (paired_movies.count(movie)) continue;
    const std::string& movie_id = id_of(movie);
    if (movie_id.empty()) continue;
    // The index is built at the first movie that needs it, so a folder paired wholly by name has
    // no further stills read.
    if (!indexed) {
      for (const std::string& still : stills) {
        if (pairs.movie_of.count(still)) continue;
        const std::string& id = id_of(still);
        if (id.empty()) continue;
        // An identifier carried by two free stills cannot tell which one is meant, so it pairs
        // neither.
        if (!still_by_id.emplace(id, &still).second) doubled.insert(id);
      }
      indexed = true;
    }
    const auto found = still_by_id.find(movie_id);
    // The index is not updated as pairs are made, so a still taken earlier in this loop is caught
    // here: of two movies with one identifier, the first gets the still.
    if (found == still_by_id.end() || doubled.count(movie_id) || pairs.movie_of.count(*found->second)) continue;
    // Both have a partner now, so a refusal noted for either in the first pass no longer holds.
    pairs.refused.erase(movie);
    pairs.refused.erase(*found->second);
    pair(*found->second, movie);
  }
  return pairs;
}
