/*
 * Pairs images with their RAWs, sidecars and camera XML by name alone, works out the names these
 * take when the image is renamed, and words the note about them. find_companions indexes the
 * images by stem, gathers for every other file the images that claim it, and files it as own for a
 * single claimer or as shared for several. companion_new_name later swaps the image's part of a
 * companion's name and keeps the rest. The extension tests take the word without its dot.
 */
#include "names/companions.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <unordered_set>

#include "names/i18n.h"
#include "names/name_parts.h"

namespace {

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 characters in a name stay
// as they are.
std::string lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Only the extension is lowered here, so the entries of a list must be written in lower case to be
// found.
template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, const std::string& extension) {
  const std::string wanted = lower(extension);
  return std::find(list.begin(), list.end(), wanted) != list.end();
}

// "CR2" of "IMG_7.CR2"; empty without a dot.
std::string extension_word(const std::string& name) {
  const std::string extension = extension_of(name);
  return extension.empty() ? std::string() : extension.substr(1);
}

bool starts_with(const std::string& text, const std::string& start) {
  return text.size() >= start.size() && text.compare(0, start.size(), start) == 0;
}

// A still's Live Photo movie: renamed to the still's stem, whatever it was called.
bool is_still_movie(const std::string& image, const std::string& companion) {
  return is_live_movie_extension(extension_word(companion)) && !is_video_extension(extension_word(image));
}

// What follows the image's stem, as the note shows it: "CR2", "JPG.XMP".
std::string tail_of(const std::string& image, const std::string& companion) {
  if (is_still_movie(image, companion)) return upper(extension_word(companion));
  const std::string stem = stem_of(image);
  // For IMG_7.JPG, the companion IMG_7.CR2.xmp leaves ".CR2.xmp" and is shown as "CR2.XMP". A name
  // that does not begin with the stem is shown whole.
  std::string tail = starts_with(companion, stem) ? companion.substr(stem.size()) : companion;
  if (!tail.empty() && tail.front() == '.') tail.erase(0, 1);
  return upper(tail);
}

}  // namespace

bool is_raw_extension(const std::string& extension) {
  static constexpr std::array<std::string_view, 25> raw = {
      "3fr", "arw", "cr2", "cr3", "crw", "dcr", "dng", "erf", "iiq", "kdc", "mef", "mos", "mrw",
      "nef", "nrw", "orf", "pef", "raf", "raw", "rw2", "rwl", "sr2", "srf", "srw", "x3f"};
  return listed(raw, extension);
}

bool is_sidecar_extension(const std::string& extension) {
  static constexpr std::array<std::string_view, 6> sidecars = {"xmp", "pp3", "dop", "on1", "thm", "aae"};
  return listed(sidecars, extension);
}

bool is_video_extension(const std::string& extension) {
  static constexpr std::array<std::string_view, 9> videos = {"mov", "mp4", "m4v", "3gp", "mts",
                                                             "m2ts", "avi", "mkv", "webm"};
  return listed(videos, extension);
}

bool is_live_movie_extension(const std::string& extension) {
  static constexpr std::array<std::string_view, 2> movies = {"mov", "mp4"};
  return listed(movies, extension);
}

bool is_live_still_extension(const std::string& extension) {
  static constexpr std::array<std::string_view, 4> stills = {"heic", "heif", "jpg", "jpeg"};
  return listed(stills, extension);
}

namespace {

// "C0001" of "C0001M01.XML": the stem of the clip a camera wrote it for.
std::string clip_of_xml(const std::string& file) {
  const std::string stem = stem_of(file);
  // At least four characters: this keeps size() - 3 from wrapping below zero and leaves one or
  // more for the clip. "C0001M01" has eight, so m is 5, the digits are at 6 and 7, and the first
  // five characters are returned.
  if (lower(extension_word(file)) != "xml" || stem.size() < 4) return {};
  const std::size_t m = stem.size() - 3;
  if ((stem[m] != 'M' && stem[m] != 'm') || !std::isdigit(static_cast<unsigned char>(stem[m + 1])) ||
      !std::isdigit(static_cast<unsigned char>(stem[m + 2])))
    return {};
  return stem.substr(0, m);
}

}  // namespace

std::unordered_map<std::string, Companions> find_companions(const std::vector<std::string>& images,
                                                            const std::vector<std::string>& regular_files) {
  std::unordered_map<std::string, std::vector<std::string>> by_stem;
  std::unordered_set<std::string> image_names(images.begin(), images.end());
  for (const std::string& image : images) by_stem[stem_of(image)].push_back(image);
  const std::unordered_set<std::string> files(regular_files.begin(), regular_files.end());
  // Looks up with find, since operator[] would add an empty entry for every stem that no image
  // has.
  const auto add_stem = [&](const std::string& stem, std::vector<const std::string*>& claimers) {
    if (auto it = by_stem.find(stem); it != by_stem.end())
      for (const std::string& image : it->second) claimers.push_back(&image);
  };
  std::unordered_map<std::string, Companions> found;
  // Points at strings held by by_stem and image_names. Neither is changed from here on, so the
  // pointers stay good through the loop.
  std::vector<const std::string*> claimers;
  for (const std::string& file : regular_files) {
    // A file that is itself among the images is nobody's companion, even if it is a RAW.
    if (image_names.count(file)) continue;
    const std::string word = extension_word(file);
    if (word.empty()) continue;
    claimers.clear();
    const std::string base = stem_of(file);
    if (is_raw_extension(word)) {
      add_stem(base, claimers);
    } else if (is_sidecar_extension(word)) {
      add_stem(base, claimers);
      // Only the last extension is off base: for IMG_7.JPG.xmp it is "IMG_7.JPG", matched here as
      // a whole image name. For IMG_7.CR2.xmp it is "IMG_7.CR2", which has to exist as a file
      // before its stem "IMG_7" is tried.
      if (auto it = image_names.find(base); it != image_names.end()) claimers.push_back(&*it);
      // The sidecar of a RAW goes with the image that RAW goes with.
      if (is_raw_extension(extension_word(base)) && files.count(base)) add_stem(stem_of(base), claimers);
    } else if (const std::string clip = clip_of_xml(file); !clip.empty()) {
      // A photo that shares the clip's stem gets no claim on the XML; only videos among the images
      // do.
      if (auto it = by_stem.find(clip); it != by_stem.end())
        for (const std::string& image : it->second)
          if (is_video_extension(extension_word(image))) claimers.push_back(&image);
    }
    // One image can claim a file by two routes: an image named "IMG_7" without extension matches
    // IMG_7.xmp by stem and by name. Left in twice, it would count as two claimers and turn its
    // own file into a shared one. The text is compared, not the pointers, as the two come from
    // different containers.
    std::sort(claimers.begin(), claimers.end(), [](const auto* a, const auto* b) { return *a < *b; });
    claimers.erase(std::unique(claimers.begin(), claimers.end(), [](const auto* a, const auto* b) { return *a == *b; }),
                   claimers.end());
    // With IMG_7.JPG and IMG_7.PNG both present, IMG_7.CR2 has two claimers and is listed as
    // shared under each. A file without claimers adds nothing to the map.
    if (claimers.size() == 1)
      found[*claimers.front()].own.push_back(file);
    else
      for (const std::string* image : claimers) found[*image].shared.push_back(file);
  }
  // RAW first, then sidecars, each by name: the note reads the same for every folder.
  const auto order = [](const std::string& a, const std::string& b) {
    const bool raw_a = is_raw_extension(extension_word(a)), raw_b = is_raw_extension(extension_word(b));
    return raw_a != raw_b ? raw_a : a < b;
  };
  for (auto& [image, companions] : found) {
    std::sort(companions.own.begin(), companions.own.end(), order);
    std::sort(companions.shared.begin(), companions.shared.end(), order);
  }
  return found;
}

// out is overwritten before old_image and companion are last read, so it must be neither of them.
void companion_new_name(const std::string& old_image, const std::string& new_image, const std::string& companion,
                        std::string& out, ExtensionCase letter_case) {
  const std::size_t n = old_image.size();
  // From IMG_7.HEIC to Trip.HEIC, MOVIE_9.MOV becomes Trip.MOV. find_companions files no movies,
  // so a caller has to pair them with their still itself.
  if (is_still_movie(old_image, companion)) {
    const std::size_t new_stem = extension_start(new_image), own = extension_start(companion);
    out.assign(new_image, 0, new_stem);
    out.append(companion, own, std::string::npos);
    recase_from(out, new_stem, letter_case);
    return;
  }
  // Has to come before the stem test, which IMG_7.JPG.xmp would pass too: on a change from
  // IMG_7.JPG to Trip.PNG it would then become Trip.JPG.xmp instead of Trip.PNG.xmp.
  if (companion.size() > n && companion[n] == '.' && companion.compare(0, n, old_image) == 0) {
    out.assign(new_image);
    out.append(companion, n, std::string::npos);
    recase_from(out, new_image.size(), letter_case);
    return;
  }
  // The stems without copies: up to the last dot, or all of a name without one.
  const std::size_t old_stem = extension_start(old_image);
  const std::size_t new_stem = extension_start(new_image);
  out.assign(new_image, 0, new_stem);
  // From IMG_7.JPG to Trip.JPG, the first five bytes of IMG_7.CR2.xmp match and ".CR2.xmp" is
  // kept, giving Trip.CR2.xmp. C0001M01.XML keeps "M01.XML" in the same way.
  if (companion.compare(0, old_stem, old_image, 0, old_stem) == 0) {
    out.append(companion, std::min(old_stem, companion.size()), std::string::npos);
    recase_from(out, new_stem, letter_case);
  } else {
    out.append(companion);
  }
}

std::string companion_new_name(const std::string& old_image, const std::string& new_image,
                               const std::string& companion, ExtensionCase letter_case) {
  std::string out;
  companion_new_name(old_image, new_image, companion, out, letter_case);
  return out;
}

std::string companions_note(const std::string& image, const Companions& companions) {
  const auto words = [&](const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "+" : " +") + tail_of(image, name);
    return text;
  };
  // Each part appears only if its list has names, so an image without companions gets an empty
  // note.
  std::string note;
  if (!companions.own.empty()) note += " | " + words(companions.own);
  if (!companions.shared.empty())
    note += " | " + fill(_("shared with another image, left alone: %1"), {words(companions.shared)});
  return note;
}
