#include "loading/folder_scan.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "decode/image_file.h"
#include "decode/image_formats.h"
#include "decode/video_file.h"
#include "metadata/exif_reader.h"
#include "names/live_photos.h"

#include "names/disk_names.h"
#include "names/display_text.h"
#include "names/file_identity.h"
#include "names/i18n.h"
#include "names/image_names.h"
#include "names/name_order.h"
#include "names/name_parts.h"

namespace {

std::string extension_word_of(const std::string& name) {
  const std::string extension = extension_of(name);
  return extension.empty() ? extension : extension.substr(1);
}

// A file's Live Photo identifier: a movie's from its QuickTime tags, a
// still's from Apple's maker note; empty when it has none or is neither.
std::string content_identifier_of(const std::string& path) {
  const bool movie = is_live_movie_extension(extension_word_of(std::filesystem::path(path).filename().string()));
  // A clip's container is told by its first bytes; a phone's EXIF comes well before its picture.
  std::optional<ImageFile> file = read_image_file(path, movie ? 4096 : 512 * 1024);
  if (!file) return {};
  if (movie) {
    const auto container = video_container(file->bytes.data(), file->bytes.size());
    if (!container) return {};
    const auto video = read_video(path, *container, 0, false, std::chrono::milliseconds(1000));
    return video ? video->content_identifier : std::string();
  }
  ExifFacts exif = read_exif_facts(file->bytes.data(), file->bytes.size());
  if (exif.content_identifier.empty()) {
    if (file->bytes.size() < file->size) file = read_image_file(path);  // a HEIC's EXIF may come last
    if (!file) return {};
    const std::vector<unsigned char> block = heif_exif_block(file->bytes);
    if (!block.empty()) exif = read_exif_block_facts(block.data(), block.size());
  }
  return exif.content_identifier;
}

struct StillsAndMovies {
  std::vector<std::string> stills, movies;
};

template <class Listed>
StillsAndMovies pictures_and_movies(const std::vector<Listed>& pictures) {
  StillsAndMovies out;
  for (const Listed& p : pictures) {
    if (!p.regular || p.link) continue;
    std::string name = p.path.filename().string();
    const std::string word = extension_word_of(name);
    if (is_live_movie_extension(word))
      out.movies.push_back(std::move(name));
    else if (is_live_still_extension(word))
      out.stills.push_back(std::move(name));
  }
  return out;
}

// The pairs, the identifiers of each movie and of the stills that share a
// stem with one read on a few threads: a phone's folder holds thousands.
LivePairs live_photos(const std::string& folder, const StillsAndMovies& files) {
  if (files.movies.empty() || files.stills.empty()) return {};
  std::vector<std::string> wanted;
  std::unordered_set<std::string> movie_stems;
  for (const std::string& movie : files.movies) {
    wanted.push_back(movie);
    std::string stem = stem_of(movie);
    movie_stems.insert(stem);
    if (stem.size() > 5) movie_stems.insert(stem.substr(0, stem.size() - 5));
  }
  // A movie with no still of its stem is paired by identifier alone, and
  // then every still's is asked: those too are read here, on the threads.
  std::unordered_set<std::string> still_stems;
  for (const std::string& still : files.stills) still_stems.insert(stem_of(still));
  bool by_identifier = false;
  for (const std::string& movie : files.movies) {
    const std::string stem = stem_of(movie);
    by_identifier = by_identifier || (!still_stems.count(stem) &&
                                      (stem.size() <= 5 || !still_stems.count(stem.substr(0, stem.size() - 5))));
  }
  for (const std::string& still : files.stills)
    if (by_identifier || movie_stems.count(stem_of(still))) wanted.push_back(still);
  const auto path_of = [&](const std::string& name) { return (std::filesystem::path(folder) / name).string(); };
  std::vector<std::string> ids(wanted.size());
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < wanted.size();) ids[i] = content_identifier_of(path_of(wanted[i]));
  };
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads && t < wanted.size(); ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  std::unordered_map<std::string, std::string> known;
  for (std::size_t i = 0; i < wanted.size(); ++i) known.emplace(wanted[i], std::move(ids[i]));
  return pair_live_photos(files.stills, files.movies, [&](const std::string& name) {
    const auto it = known.find(name);
    return it != known.end() ? it->second : content_identifier_of(path_of(name));
  });
}

}  // namespace

FolderScan scan_folder(const std::string& folder) {
  FolderScan scan;
  if (folder.empty()) {
    scan.error = _("No folder to open.");
    return scan;
  }
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  const std::filesystem::directory_iterator end;
  struct Listed {
    std::filesystem::path path;
    bool raw, regular, link, video;
  };
  std::vector<Listed> pictures;
  std::vector<std::string> others;
  NameSet entry_names;
  for (; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    entry_names.insert(name);
    std::error_code type_error;  // the listing's types: no stat but for links
    if (has_image_extension(it->path())) {
      pictures.push_back({it->path(), has_raw_extension(it->path()), it->is_regular_file(type_error),
                          it->is_symlink(type_error), is_video_name(name)});
    } else if (it->is_regular_file(type_error)) {
      ++scan.other_files;
      // A link is not the photo's file: renaming it would leave the file behind.
      if (!it->is_symlink(type_error)) others.push_back(std::move(name));
    }
  }
  if (ec) {
    scan.error = fill(_("Cannot open the folder \u201c%1\u201d: %2."), {display_text(folder), ec.message()});
    return scan;
  }
  // A RAW beside a picture of its stem is that picture's companion, not a
  // photo of its own: the camera wrote both of one shot.
  std::unordered_set<std::string> picture_stems;
  for (const Listed& p : pictures)
    if (!p.raw && !p.video) picture_stems.insert(stem_of(p.path.filename().string()));
  const LivePairs live = live_photos(folder, pictures_and_movies(pictures));
  std::unordered_set<std::string> live_movies;
  for (const auto& [still, movie] : live.movie_of) live_movies.insert(movie);
  for (const auto& [name, other] : live.refused)
    scan.unpaired_notes.emplace(name, " | " + fill(_("not paired with \u201c%1\u201d: their Live Photo identifiers differ"),
                                                 {display_text(other)}));
  std::vector<std::string> images;
  for (Listed& p : pictures) {
    std::string name = p.path.filename().string();
    if (live_movies.count(name)) continue;  // counted with its still's companions below
    if (p.raw && picture_stems.count(stem_of(name))) {
      if (!p.regular) continue;
      ++scan.other_files;
      if (!p.link) others.push_back(std::move(name));
      continue;
    }
    if (p.regular) images.push_back(std::move(name));
    scan.paths.push_back(std::move(p.path));
  }
  // Asked of the disk here, on the loader's thread: a share that hangs
  // holds no window.
  scan.windows_names = disk_refuses_windows_names(folder);
  scan.inodes_last = inodes_last(folder);
  // Rows come in the order a person reads the names, not the disk's: Manual
  // starts from it, and a pattern applied at once numbers them so.
  sort_by_name(scan.paths);
  scan.entry_names = std::move(entry_names);
  if (!others.empty()) scan.companions = find_companions(images, others);
  // The movie goes first among its still's companions: the note reads "+MOV +AAE".
  for (const auto& [still, movie] : live.movie_of) {
    auto& own = scan.companions[still].own;
    own.insert(own.begin(), movie);
  }
  // Each is counted once, though a shared one is under two photos: the
  // status must not read as if these were left out.
  std::unordered_set<std::string_view> with_photos;
  for (const auto& [image, files] : scan.companions) {
    for (const std::string& name : files.own) with_photos.insert(name);
    for (const std::string& name : files.shared) with_photos.insert(name);
  }
  scan.companion_files = static_cast<int>(with_photos.size());
  scan.other_files -= scan.companion_files;
  scan.path_set.reserve(scan.paths.size());
  for (const auto& p : scan.paths) scan.path_set.insert(p.native());
  return scan;
}

