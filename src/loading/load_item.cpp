#include "loading/load_item.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "thumbnails/decode_budget.h"
#include "decode/image_file.h"
#include "decode/image_formats.h"
#include "decode/raw_preview.h"
#include "decode/thumbnail.h"
#include "decode/video_file.h"
#include "thumbnails/thumbnail_cache.h"
#include "metadata/exif_reader.h"
#include "metadata/exiftool_reader.h"
#include "metadata/photo_facts.h"
#include "names/image_names.h"
#include "names/name_order.h"

namespace {

// Enough for the header and EXIF of every camera's JPEG: they come before
// the first scan.
constexpr std::size_t header_bytes = 512 * 1024;
// Cameras write a RAW's directories and EXIF before its sensor data, which
// is most of the file; makernotes can make them long.
constexpr std::size_t raw_header_bytes = 2 * 1024 * 1024;

// What the sort and the fields read, into the item.
void take_facts(LoadedItem& item, PhotoFacts facts) {
  item.date_key = facts.capture_key;
  item.date_text = std::move(facts.date_text);
  item.subsec = std::move(facts.subsec);
  item.camera = std::move(facts.camera);
  item.make = std::move(facts.make);
  item.serial = std::move(facts.serial);
  item.zone = std::move(facts.zone);
  item.shot_settings = std::move(facts.shot_settings);
}

// Fills what a full load reads from the file besides the thumbnail; false
// when the bytes held no EXIF date. A foreign format's file, which Exiv2
// cannot open, is asked of ExifTool when Exiv2 found nothing in it.
bool fill_details(LoadedItem& item, const ImageFile& file, const ImageHeader& header, bool foreign = false) {
  ExifFacts exif = read_exif_facts(file.bytes.data(), file.bytes.size());
  if (header.kind == ImageKind::Heif && exif.date_original.empty() && exif.date_digitized.empty()) {
    // The EXIF block as the HEIF decoder finds it, for what Exiv2 cannot read.
    const std::vector<unsigned char> block = heif_exif_block(file.bytes);
    if (!block.empty()) exif = read_exif_block_facts(block.data(), block.size());
  }
  if (foreign && exif.date_original.empty() && exif.date_digitized.empty() && exif.make.empty() &&
      exif.model.empty())
    exif = read_with_exiftool(item.file_path);
  // A RAW's size is the sensor's picture, from its metadata, not its preview's.
  item.width = header.width > 0 ? header.width : exif.pixel_width;
  item.height = header.height > 0 ? header.height : exif.pixel_height;
  item.raw_preview = header.kind == ImageKind::Raw;
  item.file_size = file.size;
  item.key = file.id;
  take_facts(item, photo_facts(exif, file.mtime));
  return !exif.date_original.empty() || !exif.date_digitized.empty();
}

// A photo whose picture cannot be had: a stand-in, and its date and camera
// wherever its metadata can be read.
void stand_in(LoadedItem& item, const ImageFile& file, const std::optional<ImageHeader>& header) {
  ImageHeader raw;
  raw.kind = ImageKind::Raw;
  raw.width = raw.height = 0;
  fill_details(item, file, header ? *header : raw, true);
  item.raw_preview = false;
  item.no_preview = true;
  item.thumbnail = no_preview_picture(item.box);
  item.given_up = false;
}

// Holds a share of the decode budget for the scope.
class BudgetShare {
public:
  BudgetShare(std::uint64_t bytes, const std::atomic<bool>& stop)
      : bytes(bytes), held(decode_budget().acquire(bytes, stop)) {}
  ~BudgetShare() {
    if (held) decode_budget().release(bytes);
  }
  BudgetShare(const BudgetShare&) = delete;
  BudgetShare& operator=(const BudgetShare&) = delete;
  const std::uint64_t bytes;
  const bool held;
};

// The bytes of a file go back to the thread's next read, whichever way the
// item ends.
struct Recycled {
  std::optional<ImageFile>& file;
  ~Recycled() {
    if (file) recycle_image_bytes(std::move(file->bytes));
  }
};

// A clip's thumbnail, details and stand-ins. Any file whose first bytes are
// a clip's is an item, whether or not a frame or its facts can be had: only
// a file that is no clip at all is given up.
void load_video(LoadedItem& item, const struct stat& st, const std::atomic<bool>& stop) {
  const std::string& path = item.file_path;
  const long long mtime = st.st_mtim.tv_sec;
  std::optional<ImageFile> head = read_image_file(path, 64 * 1024);
  if (!head) return;
  const auto container = video_container(head->bytes.data(), head->bytes.size());
  recycle_image_bytes(std::move(head->bytes));
  if (!container) return;
  const int box = item.box;
  const int cache_class = thumbnail_class_for(box);
  Glib::RefPtr<Gdk::Pixbuf> frame = read_cached_thumbnail(path, mtime, box);
  const bool cached = bool(frame);
  const bool tried_before = !cached && thumbnail_failed_before(path, mtime);
  std::optional<VideoFile> video;
  if (!cached && !tried_before) {
    // A 4K HEVC decoder's reference frames and packets, about what one
    // thread holds; bounded by the decode budget like a photo's pixels.
    const BudgetShare share(std::uint64_t{64} << 20, stop);
    if (!share.held) return;
    video = read_video(path, *container, std::max(box, cache_class), true);
    if (video && video->frame) {
      frame = video->frame;
      if (cache_class > 0 && std::max(frame->get_width(), frame->get_height()) >= cache_class)
        write_cached_thumbnail(path, mtime, static_cast<unsigned long long>(st.st_size), frame, cache_class);
    } else if (!video || !video->out_of_time) {
      record_thumbnail_failure(path, mtime);
    }
  } else if (!item.is_refresh) {
    video = read_video(path, *container, box, false);
  }
  if (frame) {
    const ThumbnailSize shown = thumbnail_size(frame->get_width(), frame->get_height(), box);
    if (shown.width > 0 && shown.height > 0 && (shown.width != frame->get_width() || shown.height != frame->get_height()))
      frame = frame->scale_simple(shown.width, shown.height, Gdk::INTERP_BILINEAR);
    item.thumbnail = with_film_mark(frame);
  } else {
    item.thumbnail = film_icon(box);
  }
  item.given_up = false;
  if (item.is_refresh) return;
  ExifFacts facts;
  if (video) {
    facts.date_original = video->date;
    facts.offset_time = video->zone;
    facts.make = video->make;
    facts.model = video->model;
    item.width = video->width;
    item.height = video->height;
  }
  item.video_seconds = video ? video->seconds : 0;
  item.file_size = static_cast<std::uintmax_t>(st.st_size);
  item.key = identity_from(st);
  take_facts(item, photo_facts(facts, st.st_mtim));
}

}  // namespace

void KnownFiles::index() {
  items.reserve(items.size() + rows.size());
  for (Photo& photo : rows) {
    LoadedItem item;
    item.file_path = std::move(photo.path);
    item.filename = std::move(photo.filename);
    item.date_text = std::move(photo.date_text);
    item.date_key = photo.shot;  // as its camera's clock wrote it: the offset is the window's
    item.subsec = std::move(photo.subsec);
    item.camera = std::move(photo.camera);
    item.make = std::move(photo.make);
    item.serial = std::move(photo.serial);
    item.shot_settings = std::move(photo.shot_settings);
    // One of another size, from before a zoom, is not taken again.
    if (photo.thumbnail_box == box) item.thumbnail = std::move(photo.thumbnail);
    item.width = photo.width;
    item.height = photo.height;
    item.file_size = photo.file_size;
    item.raw_preview = photo.raw_preview;
    item.video_seconds = photo.video_seconds;
    item.no_preview = photo.no_preview;
    item.key = photo.identity;
    items.emplace(item.key, std::move(item));
  }
  rows.clear();
}

LoadedItem load_item(const std::string& path, int box, bool refresh, const KnownFiles* known,
                     const std::atomic<bool>& stop) {
  LoadedItem item;
  item.file_path = path;
  item.filename = std::filesystem::path(path).filename().string();
  if (!refresh) item.name_key = name_sort_key(item.filename);
  item.is_refresh = refresh;
  item.box = box;
  item.given_up = true;
  const bool raw_name = has_raw_extension(item.filename);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return item;
  const long long mtime = st.st_mtim.tv_sec;
  const bool video_name = is_video_name(item.filename);
  if (known && !refresh) {
    const auto it = known->items.find(identity_from(st));
    if (it != known->items.end()) {
      LoadedItem again = it->second;
      again.file_path = item.file_path;
      again.filename = std::move(item.filename);
      again.name_key = std::move(item.name_key);
      again.is_refresh = false;
      again.box = box;
      again.given_up = false;
      again.scan.reset();
      return again;
    }
  }
  try {
    if (video_name) {
      load_video(item, st, stop);
      if (item.given_up) item.thumbnail.reset();
      return item;
    }
    if (!refresh && thumbnail_failed_before(path, mtime)) {
      if (raw_name) {
        std::optional<ImageFile> file = read_image_file(path, raw_header_bytes);
        const Recycled recycled{file};
        if (file && has_raw_signature(file->bytes)) stand_in(item, *file, read_image_header(file->bytes, true));
      }
      return item;
    }
    if (Glib::RefPtr<Gdk::Pixbuf> cached = read_cached_thumbnail(path, mtime, box)) {
      // The thumbnail is known: of the file only the start is read, for
      // its header and EXIF (a PNG's EXIF may come anywhere in it).
      std::optional<ImageFile> file;
      const Recycled recycled{file};
      std::optional<ImageHeader> header;
      if (!refresh) file = read_image_file(path, raw_name ? raw_header_bytes : header_bytes);
      if (file) header = read_image_header(file->bytes, raw_name);
      const auto partial = [&] { return file && file->bytes.size() < file->size; };
      // Only a JPEG's metadata surely comes before its picture, and a
      // RAW's nearly always: the others are read whole.
      if (partial() && header && header->kind == ImageKind::Png) {
        // Its metadata without its pixels: a photo's PNG is tens of megabytes.
        file = read_png_without_pixels(path);
        header = file ? read_image_header(file->bytes, raw_name) : std::nullopt;
      } else if (partial() && (!header || (header->kind != ImageKind::Jpeg && header->kind != ImageKind::Raw))) {
        file = read_image_file(path);
        header = file ? read_image_header(file->bytes, raw_name) : std::nullopt;
      }
      if (refresh || header) {
        item.thumbnail = cached;
        if (!refresh) {
          const bool dated = fill_details(item, *file, *header);
          // A RAW whose start held no date or size is read whole after all.
          if (header->kind == ImageKind::Raw && partial() && (!dated || item.width <= 0)) {
            file = read_image_file(path);
            if (!file) {
              item.thumbnail.reset();
              return item;
            }
            fill_details(item, *file, *header);
          }
        }
        item.given_up = false;
        return item;
      }
    }
    std::optional<ImageFile> file = read_image_file(path);
    const Recycled recycled{file};
    std::optional<ImageHeader> header;
    if (file) header = read_image_header(file->bytes, raw_name);
    if (!header) {
      // A RAW no reader here takes apart (an X3F) is still a photo.
      if (raw_name && file && has_raw_signature(file->bytes)) stand_in(item, *file, header);
      return item;
    }
    const int cache_class = thumbnail_class_for(box);
    std::optional<Thumbnail> thumbnail;
    bool decoded = false, to_cache = false;
    // Decoded at the cache's size when the image has it, so that the cache
    // gets a thumbnail of its class; shown at the box's.
    const auto decode = [&](const std::vector<unsigned char>& pixels, const ImageHeader& shown, int orientation,
                            std::size_t preview_bytes) {
      to_cache = cache_class > 0 && std::max(shown.width, shown.height) >= cache_class;
      const int decode_box = to_cache ? cache_class : box;
      // The bytes read count as well: they are held until the decode ends.
      const std::uint64_t held = file->bytes.size() + preview_bytes;
      const BudgetShare share(std::min<std::uint64_t>(decode_peak_bytes(shown, decode_box) + held, decode_memory_limit),
                              stop);
      if (!share.held) return false;
      decoded = true;
      thumbnail = make_thumbnail(pixels, shown, decode_box, orientation);
      return thumbnail.has_value();
    };
    if (header->kind == ImageKind::Raw) {
      // A RAW shows the preview its camera embedded: that is what decodes.
      // Each preview until one decodes; a stop ends the search.
      const auto preview = raw_preview(file->bytes, std::max(box, cache_class), [&](const RawPreview& p) {
        return decode(p.bytes, p.header, p.orientation, p.bytes.size()) || stop;
      });
      if (!preview) {
        record_thumbnail_failure(path, mtime);
        if (!refresh) stand_in(item, *file, header);
        return item;
      }
    } else {
      decode(file->bytes, *header, 0, 0);
    }
    if (decoded && !thumbnail) record_thumbnail_failure(path, mtime);
    if (!thumbnail) return item;
    item.thumbnail = thumbnail->pixbuf;
    if (to_cache && item.thumbnail) {
      write_cached_thumbnail(path, mtime, file->size, item.thumbnail, cache_class);
      const ThumbnailSize shown = thumbnail_size(item.thumbnail->get_width(), item.thumbnail->get_height(), box);
      item.thumbnail = shown.width > 0 && shown.height > 0
                           ? item.thumbnail->scale_simple(shown.width, shown.height, Gdk::INTERP_BILINEAR)
                           : Glib::RefPtr<Gdk::Pixbuf>();
    }
    if (!refresh) fill_details(item, *file, *header);
    item.given_up = false;
  } catch (const std::exception&) {
  } catch (const Glib::Exception&) {
  }
  if (item.given_up) item.thumbnail.reset();
  return item;
}
